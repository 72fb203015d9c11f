/*
 * Counts a needle's matches and updates the caller's LineRuns, either through 64-bit masks handed
 * to follow_step or line by line, leaving bytes after the last LF as an open line whose state
 * carries into the next call.
 */
#include "search/line_runs.h"

#include "search/text_bytes.h"
#include "search/words.h"

namespace quillstone {

std::size_t follow_rest(const char* text, std::size_t size, std::size_t lines_end, std::size_t at,
                        const NeedleSearch& needle, LineRuns& runs) {
  const std::size_t length = needle.bytes.size();
  std::size_t count = 0;
  for (; at < lines_end; at += kStepBytes) {
    std::uint64_t line_feeds = 0;
    std::uint64_t match_starts = 0;
    for (std::size_t j = 0; j < kStepBytes && at + j < lines_end; ++j) {
      const std::size_t position = at + j;
      line_feeds |= std::uint64_t{text[position] == '\n'} << j;
      // A match may run past lines_end but not past size; testing the length first keeps the
      // comparison from reading beyond it.
      const bool match =
          position + length <= size && equal_bytes(text + position, needle.bytes.data(), length);
      match_starts |= std::uint64_t{match} << j;
    }
    count += static_cast<std::size_t>(__builtin_popcountll(match_starts));
    follow_step(runs, line_feeds, match_starts);
  }
  return count;
}

std::size_t follow_line_runs_scalar(const char* text, std::size_t size, std::size_t lines_end,
                                    std::size_t /*readable*/, const NeedleSearch& needle,
                                    LineRuns& runs) {
  const std::size_t length = needle.bytes.size();
  std::size_t count = 0;
  for (std::size_t start = 0; start < lines_end;) {
    std::size_t lf = start;
    while (lf < lines_end && text[lf] != '\n') ++lf;
    const bool ended = lf < lines_end;
    const std::size_t line_end = ended ? lf + 1 : lines_end;
    // Of the matches lying in [start, reach), those that start before line_end.
    const std::size_t reach = line_end + length - 1 < size ? line_end + length - 1 : size;
    // With start 0, line_end 6 and a 3-byte needle, reach is 8 if size allows: starts 0 to 5 count
    // here and the next line begins at 6, so no match counts twice.
    const std::size_t in_line =
        find_matches_scalar(text + start, reach - start, reach - start, needle, nullptr);
    count += in_line;
    // An earlier call may have left this line open with a match already seen.
    const bool holds = runs.open_line_holds || in_line != 0;
    if (ended) {
      runs.end_line(holds);
    } else {
      runs.open_line_holds = holds;
    }
    start = line_end;
  }
  return count;
}

}  // namespace quillstone
