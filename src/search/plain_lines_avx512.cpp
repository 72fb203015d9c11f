// The plain-lines count with AVX-512 (BW), chosen at run time; twin of
// count_in_plain_lines_scalar.
#include "search/needle_candidates_avx512.h"
#include "search/needle_confirm.h"
#include "search/plain_lines.h"
#include "search/shape_spans.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

/// Whether the 64 bytes at `step` hold an LF.
AVX512_INLINE bool holds_line_feed(const char* step) {
  return _mm512_cmpeq_epi8_mask(load_avx512(step), _mm512_set1_epi8('\n')) != 0;
}

/// Whether the span's bytes but its last 64 hold an LF; not inlined, as in the AVX2 twin.
__attribute__((target("avx512f,avx512bw"), noinline)) bool span_start_holds_line_feed(
    const char* span) {
  for (std::size_t j = 0; j + 64 < kShapeSpan; j += 64) {
    if (holds_line_feed(span + j)) return true;
  }
  return false;
}

/// count_in_clean_spans of the AVX2 twin, a vector a step.
template <StepConfirm kConfirm>
__attribute__((target("avx512f,avx512bw,popcnt"))) std::size_t count_in_clean_spans(
    const char* text, std::size_t size, const NeedleSearch& needle, std::size_t& end) {
  const __m512i first = _mm512_set1_epi8(needle.bytes[needle.rare_first]);
  const __m512i second = _mm512_set1_epi8(needle.bytes[needle.rare_second]);
  const __m512i end_mark = _mm512_set1_epi8(0x1A);
  const char* const a = text + needle.rare_first;
  const char* const b = text + needle.rare_second;
  const std::size_t room = plain_span_room(needle.bytes.size());
  std::size_t count = 0;
  for (; end + kShapeSpan + room <= size; end += kShapeSpan) {
    // The least byte seen as it is and xored with 0x1A: 0 where a 0x00 or 0x1A stands.
    __m512i least = _mm512_set1_epi8(-1);
    std::size_t in_span = 0;
    // The span's 8 steps written out: the loop's own counting and branch were a fifth of
    // its instructions.
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kShapeSpan; j += 64) {
      const __m512i bytes = load_once_avx512(text + end + j);
      least = _mm512_min_epu8(least, _mm512_min_epu8(bytes, _mm512_xor_si512(bytes, end_mark)));
      const std::uint64_t mask = candidates_avx512(a, b, end + j, first, second);
      in_span = count_step<kConfirm>(mask, text, end + j, needle, in_span);
    }
    if (_mm512_test_epi8_mask(least, least) != ~std::uint64_t{0}) break;
    if (!holds_line_feed(text + end + kShapeSpan - 64) && !span_start_holds_line_feed(text + end))
      break;
    count += in_span;
  }
  return count;
}

}  // namespace

PlainLinesCount count_in_plain_lines_avx512(const char* text, std::size_t size,
                                            const NeedleSearch& needle) {
  if (needle.bytes.empty()) return {};
  std::size_t end = 0;
  const std::size_t in_spans = with_step_confirm(needle, [&]<StepConfirm kConfirm>() {
    return count_in_clean_spans<kConfirm>(text, size, needle, end);
  });
  return plain_lines_up_to(text, size, needle, end, in_spans);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
