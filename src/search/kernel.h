#pragma once

// The search engine's entry: the kernels, each a set of the scans with one instruction
// set, and the choice among them. README.md in this folder says what each scan is for
// and when it is chosen.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/byte_count.h"
#include "search/byte_search.h"
#include "search/line_runs.h"
#include "search/needle_search.h"
#include "search/one_pass.h"
#include "search/plain_lines.h"
#include "search/shape_scan.h"

namespace quillstone {

/// One implementation of the scans. All of them give identical results; they differ
/// only in the instructions they use.
struct SearchKernel {
  const char* name;
  /// Counts the matches of `needle` that lie wholly inside [text, text + size),
  /// overlapping ones included; when `positions` is not null, stores each match's
  /// offset there in ascending order (room for `size` entries is enough). The scan may
  /// load, but never counts, bytes up to text + readable (readable >= size), which
  /// spares it a slow tail when the caller's buffer goes on.
  /// Reads [text, text + readable); nothing before text.
  std::size_t (*find_matches)(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions);
  /// Finds the first special byte or long line, and the last LF before it: a line is
  /// long from `long_line` bytes before its LF on, which is kLongLine or kLongLine + 1.
  /// Reads [text, text + size) only.
  BlockShape (*scan_shape)(const char* text, std::size_t size, std::size_t long_line);
  /// Counts the matches of every needle of `search` that lie wholly inside
  /// [text, text + size) and whose window starts in [begin, end) (end - begin <=
  /// kMaxTile), adding them to counts[slot]; it keeps no positions. Null where the
  /// CPU lacks a byte shuffle (the SSE2 kernel): needles are then searched one by one.
  /// Reads kTileSlack bytes before text through kTileSlack bytes past text + size.
  void (*scan_tile)(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                    const MultiSearch& search, TileScratch& scratch, std::uint64_t* counts);
  /// Fewest needles (the distinct comparison strings, and for one ending in CR that string
  /// with an LF) searched with scan_tile: below it, searching each needle alone with
  /// find_matches is faster. The marker never counts: it is searched alone, beside the
  /// one pass; nor do the one-byte strings, counted with count_bytes, but where they made
  /// the set enough (count/block_searches.cpp).
  std::size_t one_pass_from;
  /// Fewest input bytes searched with scan_tile: over a shorter input the one pass's plan
  /// costs more than it saves.
  std::size_t one_pass_input_from;
  /// Counts the matches of `needle` (not empty) in the plain lines that begin the text, a
  /// line start, and tells where they end: the shape scan's spans from the start as long
  /// as each holds an LF and no 0x00 or 0x1A byte, up to the last LF in them. Null where
  /// the kernel has none (SSE2): the shape and the needle are then scanned apart.
  /// Reads [text, text + size) only.
  PlainLinesCount (*count_in_plain_lines)(const char* text, std::size_t size,
                                          const NeedleSearch& needle);
  /// Follows the runs of lines holding `needle` and counts its matches (see
  /// FollowLineRuns). Reads [text, text + readable); nothing before text.
  FollowLineRuns follow_line_runs;
  /// Adds to counts[i] how many bytes of [text, text + size) are needles.bytes[i]: the
  /// matches of needles of one byte, which need no confirmation.
  /// Reads [text, text + size) only.
  void (*count_bytes)(const char* text, std::size_t size, const ByteNeedles& needles,
                      std::uint64_t* counts);
};

/// The fastest kernel this CPU runs.
const SearchKernel& best_kernel();

/// Every kernel this CPU can run, the plain scalar one first, each with scan_tile also in a
/// variant that uses it for any number of needles; for tests and benchmarks.
std::vector<const SearchKernel*> runnable_kernels();

}  // namespace quillstone
