#pragma once

// The one-byte count: needles of one byte counted in a pass of their own. A needle of one
// byte is its own match, so nothing is confirmed. The AVX2 and AVX-512 twins classify
// each byte by its two nibbles into a byte with the bit of its needle among a group of 8
// (byte_class_scan.h) and count each bit across the bytes in bit planes; in a group of few
// needles, and with SSE2, which lacks a byte shuffle, each byte is compared with each
// needle and the equal ones tallied in a register per needle (byte_count_scan.h). The scalar twin,
// a byte at a time, is the reference they are tested against, and counts the few bytes after a
// text's last whole register for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstone {

/// Needles a byte class holds: one bit of a byte each.
inline constexpr std::size_t kClassNeedles = 8;

/// A group of needles, each a bit of a byte: by a byte's low and by its high nibble, the
/// bits of the needles with that nibble. A byte is needle i's where both its nibbles'
/// entries hold bit i, since no other needle has both.
struct ByteClass {
  alignas(16) std::array<std::uint8_t, 16> low{};
  alignas(16) std::array<std::uint8_t, 16> high{};
  std::size_t first = 0;  ///< the group's first needle: bit i is needle first + i
  std::size_t count = 0;  ///< its needles, at most kClassNeedles
};

/// The needles of one byte, each a distinct byte, and per byte value its needle.
struct ByteNeedles {
  /// The needles' bytes; needle i's matches are added to counts[i].
  std::string bytes;
  /// Per byte value (as unsigned char), its needle, or kNone.
  std::array<std::uint8_t, 256> needle_of{};
  /// The needles in as few groups of kClassNeedles as they fill, of even sizes.
  std::vector<ByteClass> classes;
  static constexpr std::uint8_t kNone = 0xFF;
};

/// The needles of `bytes`, distinct bytes, fewer than ByteNeedles::kNone of them.
ByteNeedles prepare_byte_needles(std::string_view bytes);

/// SearchKernel::count_bytes, one byte at a time. Reads [text, text + size) only.
void count_bytes_scalar(const char* text, std::size_t size, const ByteNeedles& needles,
                        std::uint64_t* counts);
/// SearchKernel::count_bytes, 16 bytes a compare. Reads [text, text + size) only.
void count_bytes_sse2(const char* text, std::size_t size, const ByteNeedles& needles,
                      std::uint64_t* counts);
/// SearchKernel::count_bytes, 32 bytes a lookup. Reads [text, text + size) only.
void count_bytes_avx2(const char* text, std::size_t size, const ByteNeedles& needles,
                      std::uint64_t* counts);
/// SearchKernel::count_bytes, 64 bytes a lookup. Reads [text, text + size) only.
void count_bytes_avx512(const char* text, std::size_t size, const ByteNeedles& needles,
                        std::uint64_t* counts);

}  // namespace quillstone
