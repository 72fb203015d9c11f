#pragma once

#include <atomic>
#include <cstdint>

namespace quillstone {

/// How many bytes of the input a count has read so far, for a display on another thread.
/// The count only adds to it; a reader sees a value that grows, never a torn one.
using ReadProgress = std::atomic<std::uint64_t>;

}  // namespace quillstone
