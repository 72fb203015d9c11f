// The shape scan with SSE2, which every x86-64 CPU has; twin of scan_shape_scalar.
#include "search/shape_scan.h"
#include "search/shape_spans.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

// Returns the offset of the first span that is not clean or would pass the text's end. A result
// above `at` promises an LF in the span before it, which ends the caller's backward search.
std::size_t skip_clean_spans_sse2(const char* text, std::size_t at, std::size_t size) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i end_mark = _mm_set1_epi8(0x1A);
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (; at + kShapeSpan <= size; at += kShapeSpan) {
    __m128i special = zero;
    __m128i lf = zero;
    for (std::size_t j = 0; j < kShapeSpan; j += 32) {
      const __m128i v0 = load_sse2(text + at + j);
      const __m128i v1 = load_sse2(text + at + j + 16);
      // A zero byte makes the unsigned minimum zero.
      special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_min_epu8(v0, v1), zero));
      // 0x1A needs its own compares, as the minimum can hide it: 0x1A beside 0x05 gives 0x05.
      special = _mm_or_si128(
          special, _mm_or_si128(_mm_cmpeq_epi8(v0, end_mark), _mm_cmpeq_epi8(v1, end_mark)));
      lf = _mm_or_si128(lf,
                        _mm_or_si128(_mm_cmpeq_epi8(v0, line_feed), _mm_cmpeq_epi8(v1, line_feed)));
    }
    // The flags tell that a span is not clean, not where; step_masks_sse2 gives the positions.
    if (_mm_movemask_epi8(special) != 0 || _mm_movemask_epi8(lf) == 0) break;
  }
  return at;
}

// Reads a full 64 bytes, so `at + 64` must not pass the text's end.
StepMasks step_masks_sse2(const char* at) {
  const __m128i end_mark = _mm_set1_epi8(0x1A);
  const __m128i line_feed = _mm_set1_epi8('\n');
  __m128i lf[4];
  __m128i special[4];
  for (int i = 0; i < 4; ++i) {
    const __m128i v = load_sse2(at + 16 * i);
    lf[i] = _mm_cmpeq_epi8(v, line_feed);
    special[i] = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, end_mark));
  }
  // Vector i fills the 16 bits from 16 * i: an LF at byte 37 is byte 5 of lf[2] and sets bit 37.
  return {bits_sse2(lf[0], lf[1], lf[2], lf[3]),
          bits_sse2(special[0], special[1], special[2], special[3])};
}

}  // namespace

BlockShape scan_shape_sse2(const char* text, std::size_t size) {
  return scan_shape_by_spans(text, size, skip_clean_spans_sse2, step_masks_sse2);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
