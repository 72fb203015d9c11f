#pragma once

// The one-byte count: needles of one byte counted in a pass of their own. A needle of one
// byte is its own match, so nothing is confirmed: each byte of the text is compared with
// each needle and the equal ones counted. The vector twins tally a step's equal bytes in a
// register per needle; the scalar one, a byte at a time, is the reference they are tested
// against, and counts the few bytes after a text's last whole step for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillstone {

/// The needles of one byte, each a distinct byte, and per byte value its needle.
struct ByteNeedles {
  /// The needles' bytes; needle i's matches are added to counts[i].
  std::string bytes;
  /// Per byte value (as unsigned char), its needle, or kNone.
  std::array<std::uint8_t, 256> needle_of{};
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
/// SearchKernel::count_bytes, 32 bytes a compare. Reads [text, text + size) only.
void count_bytes_avx2(const char* text, std::size_t size, const ByteNeedles& needles,
                      std::uint64_t* counts);
/// SearchKernel::count_bytes, 64 bytes a compare. Reads [text, text + size) only.
void count_bytes_avx512(const char* text, std::size_t size, const ByteNeedles& needles,
                        std::uint64_t* counts);

}  // namespace quillstone
