#pragma once

#include <cstddef>

#include "count/block_counter.h"
#include "count/count_request.h"
#include "count/count_results.h"
#include "count/read_progress.h"
#include "io/byte_source.h"
#include "io/input_file.h"

namespace quillstone {

/// Reads `source` to its end in one pass and updates `results`; ReadFailed when a read
/// failed on the way.
[[nodiscard]] CountStatus count_stream(ByteSource& source, const CountRequest& request,
                                       CountResults& results,
                                       std::size_t block_size = kDefaultBlockSize,
                                       const SearchKernel& kernel = best_kernel());

/// Counts `input` and updates `results`. A regular file is counted up to the size it had
/// when it was opened, a large one in ranges on all usable CPUs, so that a log still being
/// written gives the same row whatever the CPU count; finding it shorter than that is a
/// failed read. Pipes, devices and files that report no size (as many kernel-made files
/// do) are read to their end. Without an open input there is nothing to read and the
/// counters stay as they are. The bytes read are added to `progress` when it is given.
[[nodiscard]] CountStatus count_file(InputFile& input, const CountRequest& request,
                                     CountResults& results, ReadProgress* progress = nullptr);

}  // namespace quillstone
