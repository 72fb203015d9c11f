#pragma once

// The line runs: how many lines in a row hold a needle, followed a step of 64 positions
// at a time. Each step's LFs and the starts of its matches are two 64-bit masks, from
// which the lines holding a match follow by one addition (follow_step); no line is
// looked at on its own. The scalar twin goes line by line, the reference the vector
// twins are tested against.

#include <cstddef>
#include <cstdint>

#include "search/needle_search.h"
#include "search/text_bytes.h"

namespace quillstone {

/// The lines in a row that hold the needle, as the lines end one after another.
struct LineRuns {
  /// Lines in a row holding the needle, up to the latest that ended.
  std::int64_t current = 0;
  /// The greatest `current` so far.
  std::int64_t longest = 0;
  /// `current` when the first line without the needle ended; set once `broken`.
  std::int64_t leading = 0;
  bool broken = false;
  /// Whether the line begun and not yet ended holds a match.
  bool open_line_holds = false;

  /// The open line ends, holding the needle or not; the next line opens.
  void end_line(bool holds) {
    if (holds) {
      ++current;
      if (longest < current) longest = current;
    } else {
      if (!broken) {
        leading = current;
        broken = true;
      }
      current = 0;
    }
    open_line_holds = false;
  }

  /// Whether lines without the needle would change nothing: no run is under way, the open
  /// line holds no match and the first line without one has ended.
  bool idle() const { return current == 0 && !open_line_holds && broken; }

  /// `lines` lines holding the needle end.
  void add_holding(std::int64_t lines) {
    current += lines;
    if (longest < current) longest = current;
  }
};

/// Follows 64 positions: bit j of `line_feeds` is an LF, which ends a line; bit j of
/// `match_starts` a match start (never an LF). A line holds the needle when a match
/// starts after the LF before it, or in the open line it continues.
inline void follow_step(LineRuns& runs, std::uint64_t line_feeds, std::uint64_t match_starts) {
  // Over the bits that are not LFs, a match start's 1 carries up to the LF that ends its
  // line; the open line's carries in at bit 0, and a carry out of bit 63 leaves the last
  // line open holding a match. Further starts in a line find 0s there and carry nothing
  // of their own, so each LF's bit ends 1 exactly when its line held a match.
  if (match_starts == 0) {
    // Only the open line can hold a match, and it ends at the first LF.
    if (line_feeds == 0) return;
    runs.end_line(runs.open_line_holds);
    if ((line_feeds & (line_feeds - 1)) != 0) runs.end_line(false);
    return;
  }
  const std::uint64_t others = ~line_feeds;
  const std::uint64_t with_starts = others + match_starts;
  const std::uint64_t sum = with_starts + (runs.open_line_holds ? 1 : 0);
  const bool carried_out = with_starts < others || sum < with_starts;
  std::uint64_t holding = sum & line_feeds;
  std::uint64_t lacking = line_feeds & ~sum;
  if (lacking != 0 && holding == 0) {
    runs.end_line(false);  // after the first, a line without a match changes nothing
  } else {
    // The lines holding a match below each line without one extend the run it ends.
    for (; lacking != 0; lacking &= lacking - 1) {
      const std::uint64_t below = (lacking & (0 - lacking)) - 1;
      runs.add_holding(__builtin_popcountll(holding & below));
      runs.end_line(false);
      holding &= ~below;
    }
  }
  runs.add_holding(__builtin_popcountll(holding));
  runs.open_line_holds = carried_out;
}

/// Follows the lines of [text, text + lines_end) through `runs`: each LF there ends a
/// line; the bytes after the last LF stay the open line. A match of `needle` (not empty,
/// no LF in it) counts when it starts before lines_end and lies wholly inside
/// [text, text + size), lines_end <= size. Returns the matches counted. The scan may load,
/// but never counts, bytes up to text + readable (readable >= size).
/// Reads [text, text + readable); nothing before text.
using FollowLineRuns = std::size_t (*)(const char* text, std::size_t size, std::size_t lines_end,
                                       std::size_t readable, const NeedleSearch& needle,
                                       LineRuns& runs);

/// The vector twins' last positions, from `at` on, where a step's loads would pass the
/// readable bytes: their masks made a byte at a time.
std::size_t follow_rest(const char* text, std::size_t size, std::size_t lines_end, std::size_t at,
                        const NeedleSearch& needle, LineRuns& runs);

/// FollowLineRuns, line by line.
/// Reads [text, text + size) only.
std::size_t follow_line_runs_scalar(const char* text, std::size_t size, std::size_t lines_end,
                                    std::size_t readable, const NeedleSearch& needle,
                                    LineRuns& runs);
/// FollowLineRuns, 16 bytes a compare.
std::size_t follow_line_runs_sse2(const char* text, std::size_t size, std::size_t lines_end,
                                  std::size_t readable, const NeedleSearch& needle, LineRuns& runs);
/// FollowLineRuns, 32 bytes a compare.
std::size_t follow_line_runs_avx2(const char* text, std::size_t size, std::size_t lines_end,
                                  std::size_t readable, const NeedleSearch& needle, LineRuns& runs);
/// FollowLineRuns, 64 bytes a compare.
std::size_t follow_line_runs_avx512(const char* text, std::size_t size, std::size_t lines_end,
                                    std::size_t readable, const NeedleSearch& needle,
                                    LineRuns& runs);

}  // namespace quillstone
