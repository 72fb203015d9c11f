/*
 * Counts a needle in the clean spans that open a text, cut back to their last LF. The scalar count
 * finds that LF first and then searches only up to it. plain_lines_up_to is handed a count already
 * made over the whole spans and subtracts the matches that start after the LF.
 */
#include "search/plain_lines.h"

#include "search/byte_search.h"
#include "search/shape_spans.h"
#include "search/text_bytes.h"
#include "search/x86.h"

namespace quillstone {
namespace {

bool span_is_clean(const char* span) {
  bool line_feed = false;
  for (std::size_t i = 0; i < kShapeSpan; ++i) {
    const char byte = span[i];
    if (byte == '\0' || byte == kEndOfFileMark) return false;
    // No early return on an LF: a 0x00 or 0x1A later in the span still rules it out.
    line_feed |= byte == '\n';
  }
  return line_feed;
}

}  // namespace

PlainLinesCount count_in_plain_lines_scalar(const char* text, std::size_t size,
                                            const NeedleSearch& needle) {
  if (needle.bytes.empty()) return {};
  const std::size_t room = plain_span_room(needle.bytes.size());
  std::size_t end = 0;
  while (end + kShapeSpan + room <= size && span_is_clean(text + end)) end += kShapeSpan;
  if (end == 0) return {};
  std::size_t lines_end = end;
  while (text[lines_end - 1] != '\n') --lines_end;  // the last clean span holds an LF
  // Matches that start before lines_end end, at the latest, length - 1 bytes after it.
  const std::size_t reach = lines_end + needle.bytes.size() - 1;
  return {lines_end, find_matches_scalar(text, reach < size ? reach : size, size, needle, nullptr)};
}

#ifdef QUILLSTONE_X86_64
PlainLinesCount plain_lines_up_to(const char* text, std::size_t size, const NeedleSearch& needle,
                                  std::size_t end, std::size_t in_spans) {
  if (end == 0) return {};
  const std::size_t lines_end =
      static_cast<std::size_t>(find_last_byte(text + end - kShapeSpan, kShapeSpan, '\n') - text) +
      1;
  // A match that starts before end may finish length - 1 bytes past it: with end 1024 and a 5-byte
  // needle, the search has to reach 1028.
  const std::size_t reach = end + needle.bytes.size() - 1;
  const std::size_t after_lines =
      find_matches_avx2(text + lines_end, (reach < size ? reach : size) - lines_end,
                        size - lines_end, needle, nullptr);
  return {lines_end, in_spans - after_lines};
}
#endif

}  // namespace quillstone
