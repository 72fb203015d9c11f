#pragma once

#include <cstddef>
#include <string>

#include "count/block_counter.h"
#include "search/kernel.h"
#include "support/reference_counter.h"

namespace quillstone::testing {

/// How the engine is asked to count: in one pass, or in ranges on threads.
struct Way {
  std::size_t block_size = kDefaultBlockSize;
  std::size_t ranges = 1;
};

/// The engine's counts for `input`, in the reference counter's terms.
PlainCounts engine_count(const std::string& input, const PlainOptions& options, Way way,
                         const SearchKernel& kernel = best_kernel());

}  // namespace quillstone::testing
