#pragma once

// The AVX2 single-string filter, shared by the needle scan and the plain-lines count: the
// positions where both rare bytes of a needle stand.

#include <cstddef>
#include <cstdint>

#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {

/// The 32 positions from `at` where the needle's rare bytes stand, as bytes of all ones;
/// `a` and `b` are the text moved on by the needle's two rare positions.
AVX2_INLINE __m256i candidate_bytes_avx2(const char* a, const char* b, std::size_t at,
                                         __m256i first, __m256i second) {
  return _mm256_and_si256(_mm256_cmpeq_epi8(load_avx2(a + at), first),
                          _mm256_cmpeq_epi8(load_avx2(b + at), second));
}

/// The candidate bits of the 64 positions from `at`.
AVX2_INLINE std::uint64_t candidates_avx2(const char* a, const char* b, std::size_t at,
                                          __m256i first, __m256i second) {
  return bits_avx2(candidate_bytes_avx2(a, b, at, first, second),
                   candidate_bytes_avx2(a, b, at + 32, first, second));
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
