// The shape scan with AVX2, chosen at run time; twin of scan_shape_scalar.
#include "search/shape_scan.h"
#include "search/shape_spans.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

__attribute__((target("avx2"))) std::size_t skip_clean_spans_avx2(const char* text, std::size_t at,
                                                                  std::size_t size) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i end_mark = _mm256_set1_epi8(0x1A);
  const __m256i line_feed = _mm256_set1_epi8('\n');
  for (; at + kShapeSpan <= size; at += kShapeSpan) {
    __m256i special = zero;
    __m256i lf = zero;
    for (std::size_t j = 0; j < kShapeSpan; j += 64) {
      const __m256i v0 = load_avx2(text + at + j);
      const __m256i v1 = load_avx2(text + at + j + 32);
      // A zero byte makes the unsigned minimum zero.
      special = _mm256_or_si256(special, _mm256_cmpeq_epi8(_mm256_min_epu8(v0, v1), zero));
      special = _mm256_or_si256(special, _mm256_or_si256(_mm256_cmpeq_epi8(v0, end_mark),
                                                         _mm256_cmpeq_epi8(v1, end_mark)));
      lf = _mm256_or_si256(
          lf, _mm256_or_si256(_mm256_cmpeq_epi8(v0, line_feed), _mm256_cmpeq_epi8(v1, line_feed)));
    }
    if (!_mm256_testz_si256(special, special) || _mm256_testz_si256(lf, lf)) break;
  }
  return at;
}

// Not inlined into the shape scan, which is not compiled for AVX2; a step is taken only
// where the spans stop, so the call costs little.
__attribute__((target("avx2"))) StepMasks step_masks_avx2(const char* at) {
  const __m256i end_mark = _mm256_set1_epi8(0x1A);
  const __m256i line_feed = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v0 = load_avx2(at);
  const __m256i v1 = load_avx2(at + 32);
  return {bits_avx2(_mm256_cmpeq_epi8(v0, line_feed), _mm256_cmpeq_epi8(v1, line_feed)),
          bits_avx2(_mm256_or_si256(_mm256_cmpeq_epi8(v0, zero), _mm256_cmpeq_epi8(v0, end_mark)),
                    _mm256_or_si256(_mm256_cmpeq_epi8(v1, zero), _mm256_cmpeq_epi8(v1, end_mark)))};
}

}  // namespace

BlockShape scan_shape_avx2(const char* text, std::size_t size) {
  return scan_shape_by_spans(text, size, skip_clean_spans_avx2, step_masks_avx2);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
