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

/// Where the spans from `at` stop (see SpanStop): at the first span that holds a 0x00
/// or end-mark byte, or that would pass `size`, or that holds an LF after a dry run.
/// Neither this nor step_masks is inlined into the walk: inlined, lines of 'a' of 1024
/// bytes and more (the benchmark's a-long) took 1.06 times as long with AVX-512 (paired,
/// one core).
__attribute__((noinline)) inline SpanStop skip_spans(const char* text, std::size_t at,
                                                     std::size_t size) {
  const Vector line_feed = splat('\n');
  std::size_t dry_from = size;  // none yet: no span starts at `size`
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
      if (dry_from == size) dry_from = at;
    } else if (dry_from != size) {
      return {at, dry_from, true};
    }
  }
  return {at, dry_from == size ? at : dry_from, false};
}

/// The LF and special bits of the 64 bytes at `at`.
__attribute__((noinline)) inline StepMasks step_masks(const char* at) {
  const Step step = load_step(at);
  return {equal_bits(step, splat('\n')), special_bits(step)};
}

}  // namespace quillstone::QUILLSTONE_WIDTH
