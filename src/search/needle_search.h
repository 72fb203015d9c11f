#pragma once

// The single-string scans: each needle searched alone over a stretch of text. The vector
// twins test two rare bytes of the needle at 64 positions a step and confirm the
// candidates with word compares; the scalar one is the reference they are tested against.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillstone {

/// A needle prepared for the single-string scans: its bytes and two of its positions whose
/// bytes are rare in the input, tested first at many positions at once. For a 1-byte
/// needle both positions are 0.
struct NeedleSearch {
  std::string_view bytes;
  std::size_t rare_first = 0;
  std::size_t rare_second = 0;
  /// The first 8 bytes (or fewer) as a word as it lies in memory, and the mask of the
  /// bytes they fill; for needles over 8 bytes, the last 8 bytes too. They confirm a
  /// candidate with one or two loads.
  std::uint64_t head = 0;
  std::uint64_t head_mask = 0;
  std::uint64_t tail = 0;
  /// Whether the rare pair lets through a position in 1 of every 8 steps of 64 or more in
  /// the sample: the vector scans then confirm each step's first candidate without a
  /// branch on whether there is one.
  bool frequent = false;
};

/// Chooses the two rare positions of `needle`, by how often each byte occurs in `sample`.
NeedleSearch prepare_needle(std::string_view needle, std::string_view sample);

/// SearchKernel::find_matches, one byte at a time.
/// Reads [text, text + size) only.
std::size_t find_matches_scalar(const char* text, std::size_t size, std::size_t readable,
                                const NeedleSearch& needle, std::uint32_t* positions);
/// SearchKernel::find_matches, 16 bytes a compare.
/// Reads [text, text + readable); nothing before text.
std::size_t find_matches_sse2(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions);
/// SearchKernel::find_matches, 32 bytes a compare.
/// Reads [text, text + readable); nothing before text.
std::size_t find_matches_avx2(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions);
/// SearchKernel::find_matches, 64 bytes a compare.
/// Reads [text, text + readable); nothing before text.
std::size_t find_matches_avx512(const char* text, std::size_t size, std::size_t readable,
                                const NeedleSearch& needle, std::uint32_t* positions);

}  // namespace quillstone
