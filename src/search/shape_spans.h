#pragma once

// What the shape scans share: the span length, the scalar finish, and the walk over clean
// spans and the steps between them. Each width's span and step tests are written once in
// shape_span_test.h.

#include <cstddef>
#include <cstdint>

#include "search/shape_scan.h"

namespace quillstone {

/// The vector shape scans test whole spans of this many bytes at a time: a span with an
/// LF and without a 0x00 or 0x1A byte is clean. A long line always covers a whole span
/// (kLongLine is twice this), so where every span is clean no line is long, and only the
/// few spans that are not clean need a closer look.
inline constexpr std::size_t kShapeSpan = 512;
static_assert(2 * kShapeSpan <= kLongLine, "a long line must cover a whole span");

/// Shape of text[from, size), given what the scan found before `from`.
BlockShape finish_shape_scalar(const char* text, std::size_t from, std::size_t size,
                               BlockShape shape);

/// The LF bytes and the special bytes (0x00, 0x1A) of 64 bytes, one bit per byte.
struct StepMasks {
  std::uint64_t lf;
  std::uint64_t special;
};

/// Where a run of spans stopped. The spans from where it began to `at` hold no special
/// byte; those before `dry_from` each hold an LF, those from `dry_from` on none (a dry
/// run: one line covers all of it).
struct SpanStop {
  std::size_t at;        ///< the span that stopped the run, or the first that would pass the text
  std::size_t dry_from;  ///< where the dry run before `at` begins; `at` when there is none
  /// The span at `at` is clean and ends a dry run: the line through the run ends at its
  /// first LF. Else the span at `at` holds a special byte or would pass the text.
  bool after_dry;
};

/// Offset just past the last LF of the 64-byte steps before `end`, one of which holds
/// one and none of which holds a special byte.
template <class MasksOf>
std::size_t after_last_lf_before(const char* text, std::size_t end, MasksOf step_masks) {
  for (std::size_t step = end - kStepBytes;; step -= kStepBytes) {
    const std::uint64_t lf = step_masks(text + step).lf;
    if (lf != 0) return step + kStepBytes - static_cast<std::size_t>(__builtin_clzll(lf));
  }
}

/// Offset of the first LF of the 64-byte steps from `from`, one of which holds one.
template <class MasksOf>
std::size_t first_lf_from(const char* text, std::size_t from, MasksOf step_masks) {
  for (std::size_t step = from;; step += kStepBytes) {
    const std::uint64_t lf = step_masks(text + step).lf;
    if (lf != 0) return step + static_cast<std::size_t>(__builtin_ctzll(lf));
  }
}

/// Shape of the text, with `skip_spans(text, at, size)` giving where the spans from
/// `at` stop (a SpanStop) and `step_masks(at)` the masks of the 64 bytes at `at`.
///
/// Clean spans are passed over. A dry run of spans is passed over too while it is
/// followed by a clean span: the line through it begins just past the last LF before the
/// run and ends at the first LF after it, and is long only when those are a record's
/// length apart, so that lines of half a span to a record (a dry span every other span)
/// and text without LFs go at the spans' speed. Elsewhere it goes 64 bytes a step through
/// the span that stopped them, on to a step past that span that holds an LF, and starts
/// the spans again at the line start after it, so that every long line is found. In a
/// step only the line that its first LF ends can be long: every other line of the step
/// lies inside it.
///
/// Steps rather than bytes: the long lines of a log (dumps of thousands of bytes) stop
/// the spans for their whole length, and going through them byte by byte took a third
/// of the shape scan's time on the benchmark log.
template <class SkipSpans, class MasksOf>
BlockShape scan_shape_by_spans(const char* text, std::size_t size, SkipSpans skip,
                               MasksOf step_masks) {
  BlockShape shape;
  shape.first_special = size;
  shape.long_line_start = size;
  std::size_t at = 0;
  for (;;) {
    // No LF stands in [shape.after_last_lf, at).
    const SpanStop spans = skip(text, at, size);
    // The span before a dry run, or before the stop, is clean and holds an LF.
    if (spans.dry_from > at)
      shape.after_last_lf = after_last_lf_before(text, spans.dry_from, step_masks);
    if (spans.after_dry) {
      const std::size_t lf = first_lf_from(text, spans.at, step_masks);
      if (lf - shape.after_last_lf >= kLongLine) {
        shape.long_line_start = shape.after_last_lf;
        return shape;
      }
      // The spans go on from the clean span, which the run tests again; the LFs in it
      // are found by the next stop.
      at = spans.at;
      continue;
    }
    const std::size_t stop = spans.at;
    std::size_t step = stop;
    bool spans_again = false;
    for (; step + kStepBytes <= size; step += kStepBytes) {
      const StepMasks masks = step_masks(text + step);
      // Only the LF bytes before the first special byte count; all when there is none.
      const std::uint64_t lf = masks.lf & (masks.special - 1) & ~masks.special;
      if (lf != 0) {
        const std::size_t first = step + static_cast<std::size_t>(__builtin_ctzll(lf));
        if (first - shape.after_last_lf >= kLongLine) {
          shape.long_line_start = shape.after_last_lf;
          return shape;
        }
        shape.after_last_lf = step + kStepBytes - static_cast<std::size_t>(__builtin_clzll(lf));
      }
      if (masks.special != 0) {
        shape.first_special = step + static_cast<std::size_t>(__builtin_ctzll(masks.special));
        return shape;
      }
      if (lf != 0 && step + kStepBytes >= stop + kShapeSpan) {
        spans_again = true;
        break;
      }
    }
    if (!spans_again) return finish_shape_scalar(text, step, size, shape);
    at = shape.after_last_lf;
  }
}

}  // namespace quillstone
