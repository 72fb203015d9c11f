// The shape scan with AVX-512 (BW), chosen at run time; twin of scan_shape_scalar.
#include "search/shape_scan.h"
#include "search/shape_spans.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

__attribute__((target("avx512f,avx512bw"))) std::size_t skip_clean_spans_avx512(const char* text,
                                                                                std::size_t at,
                                                                                std::size_t size) {
  const __m512i end_mark = _mm512_set1_epi8(0x1A);
  const __m512i line_feed = _mm512_set1_epi8('\n');
  for (; at + kShapeSpan <= size; at += kShapeSpan) {
    // The least byte seen as it is and xored with 0x1A: 0 where a 0x00 or 0x1A stands.
    __m512i least = _mm512_set1_epi8(-1);
    __mmask64 lf = 0;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kShapeSpan; j += 64) {
      const __m512i bytes = load_once_avx512(text + at + j);
      least = _mm512_min_epu8(least, _mm512_min_epu8(bytes, _mm512_xor_si512(bytes, end_mark)));
      lf |= _mm512_cmpeq_epi8_mask(bytes, line_feed);
    }
    if (_mm512_test_epi8_mask(least, least) != ~std::uint64_t{0} || lf == 0) break;
  }
  return at;
}

// Not inlined into the shape scan, which is not compiled for AVX-512; a step is taken
// only where the spans stop, so the call costs little.
__attribute__((target("avx512f,avx512bw"))) StepMasks step_masks_avx512(const char* at) {
  const __m512i bytes = load_avx512(at);
  return {_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')),
          _mm512_cmpeq_epi8_mask(bytes, _mm512_setzero_si512()) |
              _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(0x1A))};
}

}  // namespace

BlockShape scan_shape_avx512(const char* text, std::size_t size) {
  return scan_shape_by_spans(text, size, skip_clean_spans_avx512, step_masks_avx512);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
