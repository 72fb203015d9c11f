#pragma once

#include <cstddef>
#include <string_view>

#include "cli/run_settings.h"
#include "count/block_counter.h"
#include "count/byte_source.h"
#include "count/count_results.h"

namespace quillstone {

/// Updates the counters for one record: the run of records holding comparison string 1,
/// the occurrence totals, the longest run, and (with -p) the values after the marker.
/// This is the exact record-by-record rule that every faster path must agree with.
void count_record(std::string_view record, const RunSettings& settings, CountResults& results);

/// Reads `source` to its end and updates `results`.
void count_stream(ByteSource& source, const RunSettings& settings, CountResults& results,
                  std::size_t block_size = kDefaultBlockSize,
                  const SearchKernel& kernel = best_kernel());

/// Reads the run's input to its end and updates `results`. Without an open input there
/// is nothing to read and the counters stay as they are.
void count_file(RunSettings& settings, CountResults& results);

}  // namespace quillstone
