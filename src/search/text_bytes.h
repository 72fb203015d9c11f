#pragma once

// The bytes and lengths of text that the engine and the counters both go by.

#include <cstddef>

namespace quillstone {

/// The byte that ends the input in text mode; neither it nor anything after it is read.
inline constexpr char kEndOfFileMark = 0x1A;

/// A line with this many bytes or more before its LF is long: it is more than one record.
inline constexpr std::size_t kLongLine = 1024;

}  // namespace quillstone
