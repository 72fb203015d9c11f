#pragma once

#include <cstddef>

#include "count/block_counter.h"
#include "count/byte_source.h"
#include "count/count_request.h"
#include "count/count_results.h"
#include "count/input_file.h"
#include "count/read_progress.h"

namespace quillstone {

/// Reads `source` to its end in one pass and updates `results`.
void count_stream(ByteSource& source, const CountRequest& request, CountResults& results,
                  std::size_t block_size = kDefaultBlockSize,
                  const SearchKernel& kernel = best_kernel());

/// Reads `input` to its end and updates `results`, a large file in ranges on all usable
/// CPUs, adding the bytes read to `progress` when given. Without an open input there is
/// nothing to read and the counters stay as they are.
void count_file(InputFile& input, const CountRequest& request, CountResults& results,
                ReadProgress* progress = nullptr);

}  // namespace quillstone
