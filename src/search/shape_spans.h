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
/// (kLongLine, the shortest, is twice this), so where every span is clean no line is
/// long, and only the few spans that are not clean need a closer look.
inline constexpr std::size_t kShapeSpan = 512;
static_assert(2 * kShapeSpan <= kLongLine, "a long line must cover a whole span");

/// Shape of text[from, size), given what the scan found before `from`.
BlockShape finish_shape_scalar(const char* text, std::size_t from, std::size_t size,
                               std::size_t long_line, BlockShape shape);

/// The LF bytes and the special bytes (0x00, 0x1A) of 64 bytes, one bit per byte.
struct StepMasks {
  std::uint64_t lf;
  std::uint64_t special;
};

/// Where a run of spans stopped: at `at`, the first span that holds a special byte or
/// would pass the text, unless `long_line`. The spans before it hold no special byte and
/// each an LF, but for a dry run of spans without one (one line covers all of it) that
/// ends just before `at` when `dry` is set.
struct SpanStop {
  std::size_t at;
  /// Where the line through the dry run (with `dry` or `long_line`) begins: just past
  /// the last LF before it.
  std::size_t line_start;
  bool dry;
  /// The line from `line_start` through a dry run is long: its LF, the first of the span
  /// at `at`, which is clean, lies the scan's `long_line` bytes or more after it.
  bool long_line;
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

/// Shape of the text, lines of `long_line` bytes or more before their LF being long, with
/// `skip_spans(text, at, size, line_start, long_line)` giving where the spans from `at`,
/// inside a line that begins at `line_start`, stop (a SpanStop) and `step_masks(at)` the
/// masks of the 64 bytes at `at`.
///
/// Clean spans are passed over, and so is a dry run of spans that a clean span follows:
/// the line through it is long only when the last LF before the run and the first after
/// it are a record's length apart, so that lines of half a span to a record (a dry span
/// every other span) and text without LFs go at the spans' speed. Elsewhere it goes 64
/// bytes a step through the span that stopped them, on to a step past that span that
/// holds an LF, and starts the spans again at the line start after it, so that every
/// long line is found. In a step only the line that its first LF ends can be long: every
/// other line of the step lies inside it.
///
/// Steps rather than bytes: the long lines of a log (dumps of thousands of bytes) stop
/// the spans for their whole length, and going through them byte by byte took a third
/// of the shape scan's time on the benchmark log.
template <class SkipSpans, class MasksOf>
BlockShape scan_shape_by_spans(const char* text, std::size_t size, std::size_t long_line,
                               SkipSpans skip, MasksOf step_masks) {
  BlockShape shape;
  shape.first_special = size;
  shape.long_line_start = size;
  std::size_t at = 0;
  for (;;) {
    // No LF stands in [shape.after_last_lf, at).
    const SpanStop spans = skip(text, at, size, shape.after_last_lf, long_line);
    if (spans.long_line) {
      shape.after_last_lf = spans.line_start;
      shape.long_line_start = spans.line_start;
      return shape;
    }
    if (spans.dry) {
      shape.after_last_lf = spans.line_start;
    } else if (spans.at > at) {
      // The span before the stop is clean.
      shape.after_last_lf = after_last_lf_before(text, spans.at, step_masks);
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
        if (first - shape.after_last_lf >= long_line) {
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
    if (!spans_again) return finish_shape_scalar(text, step, size, long_line, shape);
    at = shape.after_last_lf;
  }
}

}  // namespace quillstone
