#pragma once

// Word loads and compares shared by the scans and the byte searches.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quillstone {

/// The 8 bytes at `at` as they lie in memory.
inline std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);  // compiles to one load, no call
  return word;
}

/// Whether the `length` bytes at a and b are equal; a word at a time, since msvcrt's
/// memcmp (MinGW's) goes byte by byte.
inline bool equal_bytes(const char* a, const char* b, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    if (load_word(a + i) != load_word(b + i)) return false;
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace quillstone
