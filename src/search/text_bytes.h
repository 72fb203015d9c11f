#pragma once

// The bytes and lengths of text that the engine and the counters both go by.

#include <cstddef>

namespace quillstone {

/// The byte that ends the input in text mode; neither it nor anything after it is read.
inline constexpr char kEndOfFileMark = 0x1A;

/// A line with this many bytes or more before its LF is long: it is more than one record.
inline constexpr std::size_t kLongLine = 1024;

/// Positions a scan's step tests at once: one bit each of a 64-bit mask.
inline constexpr std::size_t kStepBytes = 64;

/// A byte with every bit set; the low nibble of a byte, and how far the high one lies.
inline constexpr char kAllBits = static_cast<char>(0xFF);
inline constexpr char kLowNibble = 0x0F;
inline constexpr int kNibbleBits = 4;
/// The top bit of a byte, which movemask takes.
inline constexpr int kTopBit = 7;

}  // namespace quillstone
