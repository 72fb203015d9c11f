#pragma once

// The plain-lines count: one needle counted over the plain lines at the start of a text
// in the same pass that tells where they stop, so that each byte is loaded once for both.
// The vector twin tests the shape of each span as the needle scan goes through it; the
// scalar one is the reference it is tested against.

#include <cstddef>

#include "search/needle_search.h"

namespace quillstone {

/// What a plain-lines count found.
struct PlainLinesCount {
  /// Offset just past the last LF of the clean spans from the text's start, or 0 when
  /// its first span is not clean: the lines before it are plain lines.
  std::size_t lines_end = 0;
  /// The matches of the needle that start before `lines_end`.
  std::size_t matches = 0;
};

/// How many bytes past the end of a span the text must go on for the span to be taken:
/// every match starting in it then lies in the text, and the vector twin's loads too.
inline std::size_t plain_span_room(std::size_t length) { return length > 16 ? length : 16; }

/// What the vector twins share: the count of text whose spans are clean up to `end` (a
/// multiple of kShapeSpan, 0 for none), `in_spans` being the matches that start in them.
/// The lines end at the spans' last LF; the matches after it, found with find_matches_avx2,
/// are taken off.
PlainLinesCount plain_lines_up_to(const char* text, std::size_t size, const NeedleSearch& needle,
                                  std::size_t end, std::size_t in_spans);

/// SearchKernel::count_in_plain_lines, one byte at a time; an empty needle gives nothing. Reads
/// [text, text + size) only.
PlainLinesCount count_in_plain_lines_scalar(const char* text, std::size_t size,
                                            const NeedleSearch& needle);
/// SearchKernel::count_in_plain_lines with AVX2. Reads [text, text + size) only.
PlainLinesCount count_in_plain_lines_avx2(const char* text, std::size_t size,
                                          const NeedleSearch& needle);
/// SearchKernel::count_in_plain_lines with AVX-512 (BW). Reads [text, text + size) only.
PlainLinesCount count_in_plain_lines_avx512(const char* text, std::size_t size,
                                            const NeedleSearch& needle);

}  // namespace quillstone
