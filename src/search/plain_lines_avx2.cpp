// The plain-lines count with AVX2, chosen at run time; twin of count_in_plain_lines_scalar.
#include "search/needle_candidates_avx2.h"
#include "search/needle_confirm.h"
#include "search/plain_lines.h"
#include "search/shape_spans.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

/// The least byte of 64 bytes taken as it is and xored with 0x1A, folded into `least`:
/// it is 0 where a 0x00 or 0x1A byte stands.
AVX2_INLINE __m256i fold_special_bytes(__m256i least, const char* step) {
  const __m256i end_mark = _mm256_set1_epi8(0x1A);
  const __m256i v0 = load_once_avx2(step);
  const __m256i v1 = load_once_avx2(step + 32);
  return _mm256_min_epu8(least, _mm256_min_epu8(_mm256_min_epu8(v0, v1),
                                                _mm256_min_epu8(_mm256_xor_si256(v0, end_mark),
                                                                _mm256_xor_si256(v1, end_mark))));
}

/// Whether the 64 bytes at `step` hold an LF.
AVX2_INLINE bool holds_line_feed(const char* step) {
  const __m256i line_feed = _mm256_set1_epi8('\n');
  const __m256i found = _mm256_or_si256(_mm256_cmpeq_epi8(load_avx2(step), line_feed),
                                        _mm256_cmpeq_epi8(load_avx2(step + 32), line_feed));
  return !_mm256_testz_si256(found, found);
}

/// Whether the span's bytes but its last 64 hold an LF. Not inlined: the compiler would
/// keep the span's bytes in registers for it, and spill them.
__attribute__((target("avx2"), noinline)) bool span_start_holds_line_feed(const char* span) {
  for (std::size_t j = 0; j + 64 < kShapeSpan; j += 64) {
    if (holds_line_feed(span + j)) return true;
  }
  return false;
}

/// The matches that start in the clean spans from `end` on, moving `end` past them. A
/// span's matches count only once the span is known to be clean. Lines of a log are
/// mostly much shorter than a span, so its last 64 bytes nearly always hold an LF, and
/// the rest is looked at only when they do not: testing all of it took a fifth of the
/// count's instructions.
template <StepConfirm kConfirm>
__attribute__((target("avx2,popcnt"))) std::size_t count_in_clean_spans(const char* text,
                                                                        std::size_t size,
                                                                        const NeedleSearch& needle,
                                                                        std::size_t& end) {
  const __m256i first = _mm256_set1_epi8(needle.bytes[needle.rare_first]);
  const __m256i second = _mm256_set1_epi8(needle.bytes[needle.rare_second]);
  const char* const a = text + needle.rare_first;
  const char* const b = text + needle.rare_second;
  const std::size_t room = plain_span_room(needle.bytes.size());
  std::size_t count = 0;
  for (; end + kShapeSpan + room <= size; end += kShapeSpan) {
    __m256i least = _mm256_set1_epi8(-1);
    std::size_t in_span = 0;
    for (std::size_t j = 0; j < kShapeSpan; j += 64) {
      least = fold_special_bytes(least, text + end + j);
      const std::uint64_t mask = candidates_avx2(a, b, end + j, first, second);
      in_span = count_step<kConfirm>(mask, text, end + j, needle, in_span);
    }
    const __m256i special = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
    if (!_mm256_testz_si256(special, special)) break;
    if (!holds_line_feed(text + end + kShapeSpan - 64) && !span_start_holds_line_feed(text + end))
      break;
    count += in_span;
  }
  return count;
}

}  // namespace

PlainLinesCount count_in_plain_lines_avx2(const char* text, std::size_t size,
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
