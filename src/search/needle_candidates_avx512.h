#pragma once

// The AVX-512 single-string filter, shared by the needle scan and the plain-lines count:
// the positions where both rare bytes of a needle stand.

#include <cstddef>
#include <cstdint>

#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {

/// The candidate bits of the 64 positions from `at`; `a` and `b` are the text moved on by
/// the needle's two rare positions. The second rare byte is compared only where the first
/// stands.
AVX512_INLINE std::uint64_t candidates_avx512(const char* a, const char* b, std::size_t at,
                                              __m512i first, __m512i second) {
  return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(load_avx512(a + at), first),
                                     load_avx512(b + at), second);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
