#pragma once

// The shape scan's tests, written once over a width's vector type (included as
// needle_scan.h is): whole spans for 0x00, the end mark and LF at once, and the 64-byte
// steps between clean stretches. The walk over spans and steps is scan_shape_by_spans
// (shape_spans.h), shared by every width.

#include "search/shape_scan.h"
#include "search/shape_spans.h"

#ifndef QUILLSTONE_WIDTH
#error "include a width's vector header (vector_*.h) first, inside its target region"
#endif

namespace quillstone::QUILLSTONE_WIDTH {

/// Offset of the first LF in the span at `span`, which holds one.
QUILLSTONE_VECTOR_OP std::size_t first_lf_in_span(const char* text, std::size_t span) {
  for (std::size_t step = span;; step += kStepBytes) {
    const std::uint64_t lf = equal_bits(load_step(text + step), splat('\n'));
    if (lf != 0) return step + static_cast<std::size_t>(__builtin_ctzll(lf));
  }
}

/// Offset just past the last LF in the span at `span`, which holds one.
QUILLSTONE_VECTOR_OP std::size_t after_last_lf_in_span(const char* text, std::size_t span) {
  for (std::size_t step = span + kShapeSpan - kStepBytes;; step -= kStepBytes) {
    const std::uint64_t lf = equal_bits(load_step(text + step), splat('\n'));
    if (lf != 0) return step + kStepBytes - static_cast<std::size_t>(__builtin_clzll(lf));
  }
}

/// Where the spans from `at`, inside a line that begins at `line_start`, stop (see
/// SpanStop). A dry run is measured here, from the last LF of the span before it to the
/// first of the span after it, and passed over when its line is not long.
/// Neither this nor step_masks is inlined into the walk: inlined, lines of 'a' of 1024
/// bytes and more (the benchmark's a-long) took 1.06 times as long with AVX-512 (paired,
/// one core).
__attribute__((noinline)) inline SpanStop skip_spans(const char* text, std::size_t at,
                                                     std::size_t size, std::size_t line_start,
                                                     std::size_t long_line) {
  const Vector line_feed = splat('\n');
  const std::size_t first = at;
  bool dry = false;
  for (; at + kShapeSpan <= size; at += kShapeSpan) {
    Least least = no_special();
    Marks lf = no_marks();
    // The span's steps (kShapeSpan / 64) written out, as in the plain-lines count.
    static_assert(kShapeSpan / kStepBytes == 8, "the unroll count below is the span's steps");
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kShapeSpan; j += kStepBytes) {
      const Step step = load_step_once(text + at + j);
      least = fold_special(least, step);
      lf = mark_equal(lf, step, line_feed);
    }
    if (holds_special(least)) break;
    if (!any_marked(lf)) {
      // A dry run begins: its line began in the span before, else where the walk says.
      if (!dry && at != first) line_start = after_last_lf_in_span(text, at - kShapeSpan);
      dry = true;
    } else if (dry) {
      if (first_lf_in_span(text, at) - line_start >= long_line) return {at, line_start, true, true};
      dry = false;
    }
  }
  return {at, line_start, dry, false};
}

/// The LF and special bits of the 64 bytes at `at`.
__attribute__((noinline)) inline StepMasks step_masks(const char* at) {
  const Step step = load_step(at);
  return {equal_bits(step, splat('\n')), special_bits(step)};
}

}  // namespace quillstone::QUILLSTONE_WIDTH
