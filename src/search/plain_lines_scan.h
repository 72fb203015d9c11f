#pragma once

// The plain-lines count, written once over a width's vector type (included as
// needle_scan.h is): the needle scan and the shape test of each span in one pass, so that
// each byte is loaded once for both.

#include "search/needle_confirm.h"
#include "search/needle_scan.h"
#include "search/plain_lines.h"
#include "search/shape_spans.h"

namespace quillstone::QUILLSTONE_WIDTH {

/// Whether the 64 bytes at `step` hold an LF.
QUILLSTONE_VECTOR_OP bool holds_line_feed(const char* step) {
  return any_marked(mark_equal(no_marks(), load_step(step), splat('\n')));
}

/// Whether the span's bytes but its last 64 hold an LF. Not inlined: the compiler would
/// keep the span's bytes in registers for it, and spill them.
__attribute__((noinline)) inline bool span_start_holds_line_feed(const char* span) {
  for (std::size_t j = 0; j + kStepBytes < kShapeSpan; j += kStepBytes) {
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
std::size_t count_in_clean_spans(const char* text, std::size_t size, const NeedleSearch& needle,
                                 std::size_t& end) {
  const RarePair pair(text, needle);
  const std::size_t room = plain_span_room(needle.bytes.size());
  std::size_t count = 0;
  for (; end + kShapeSpan + room <= size; end += kShapeSpan) {
    Least least = no_special();
    std::size_t in_span = 0;
    // The span's steps (kShapeSpan / 64) written out: the loop's own counting and branch
    // were a fifth of its instructions.
    static_assert(kShapeSpan / kStepBytes == 8, "the unroll count below is the span's steps");
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kShapeSpan; j += kStepBytes) {
      least = fold_special(least, load_step_once(text + end + j));
      in_span = count_step<kConfirm>(pair.candidates(end + j), text, end + j, needle, in_span);
    }
    if (holds_special(least)) break;
    if (!holds_line_feed(text + end + kShapeSpan - kStepBytes) &&
        !span_start_holds_line_feed(text + end))
      break;
    count += in_span;
  }
  return count;
}

/// SearchKernel::count_in_plain_lines.
inline PlainLinesCount count_in_plain_lines(const char* text, std::size_t size,
                                            const NeedleSearch& needle) {
  if (needle.bytes.empty()) return {};
  std::size_t end = 0;
  std::size_t in_spans = 0;
  if (pair_is_needle(needle)) {
    in_spans = count_in_clean_spans<StepConfirm::ByBits>(text, size, needle, end);
  } else if (needle.frequent) {
    in_spans = count_in_clean_spans<StepConfirm::Frequent>(text, size, needle, end);
  } else {
    in_spans = count_in_clean_spans<StepConfirm::Rare>(text, size, needle, end);
  }
  return plain_lines_up_to(text, size, needle, end, in_spans);
}

}  // namespace quillstone::QUILLSTONE_WIDTH
