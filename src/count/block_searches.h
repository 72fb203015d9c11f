#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "count/count_request.h"
#include "count/cut_crossings.h"
#include "search/kernel.h"

namespace quillstone {

/// The searches a count's blocks use, prepared on the input's first bytes: each string
/// alone, or every string in one pass and the needles whose positions are wanted alone.
struct BlockSearches {
  /// Whether the needles are searched in one pass (the kernel has it, and there are
  /// enough of them to gain from it); else each needle is searched alone. The one-byte
  /// strings are in neither (`bytes`).
  bool one_pass = false;
  /// One per comparison string; unused for empty ones and those of `bytes`.
  std::vector<NeedleSearch> needles;
  NeedleSearch marker;  ///< with values; searched alone with the one pass too
  /// With the one pass and -c: string 1 searched alone for the positions the run needs.
  NeedleSearch run_needle;
  std::string sample;  ///< the input's first bytes, which windows and buckets are chosen on
  /// Without the run and the values: the matches across the cuts of long lines, which
  /// are then counted with the lines around them. Prepared here, once for all ranges, as
  /// a counter's own allocation would be the first in its thread, which then maps an
  /// arena of its own.
  CutCrossings cut_crossings;
  MultiSearch multi;
  /// Per comparison string, its counter among the one pass's slots (equal strings share
  /// one), or kNoSlot for an empty one.
  std::vector<std::uint32_t> slot_of;
  /// Per comparison string that ends in a CR, the string with an LF after it, else empty.
  /// In raw text its matches are the string's matches that end at a CR the translation
  /// drops, which no record holds: the blocks take them off the string's total.
  std::vector<std::string> before_lf;
  std::vector<NeedleSearch> before_lf_needles;  ///< searched alone: one per `before_lf`
  /// In one pass: its slot, or kNoSlot; empty while no string ends in a CR.
  std::vector<std::uint32_t> before_lf_slot_of;
  std::size_t slot_count = 0;
  /// The one-byte strings (but a lone CR), counted in a pass of their own over each tile
  /// the other searches take, and searched by neither of them: each distinct byte once.
  ByteNeedles bytes;
  /// Per comparison string, the string where the one pass or the single-string scans
  /// count it, else empty (an empty string, or one of `bytes`); the one pass's needles
  /// point into it.
  std::vector<std::string> searched;
  /// Per comparison string, its needle among `bytes`, or kNoSlot.
  std::vector<std::uint32_t> byte_slot_of;
  static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};
};

/// Whether the blocks of a count for `request` may search raw text, skipping the
/// translation: no comparison string and no marker holds an LF, and the run is not that
/// of an empty string 1.
bool raw_search_allowed(const CountRequest& request);

/// Whether a string ends in a CR, so that some of its matches in raw text end at a CR that
/// reads as nothing.
inline bool ends_in_cr(std::string_view text) { return !text.empty() && text.back() == '\r'; }

/// Fills `searches` for `request` with `kernel`, on `sample`, the input's first bytes
/// (`small_input` when they are all of a short input); `raw` when the blocks search raw
/// text (raw_search_allowed).
void prepare_block_searches(BlockSearches& searches, const CountRequest& request,
                            const SearchKernel& kernel, bool raw, std::string_view sample,
                            bool small_input);

/// The searches of one count cut into ranges, prepared once, on the sample of whichever
/// range's counter reads its first block first, and used as they stand by the others.
/// The ranges of a log look alike, and each range planning its own took about 1.1 ms of
/// the 11 ms a thread spent on a 256 MiB log over 15 CPUs, its allocations besides.
class SharedSearches {
 public:
  /// The searches, prepared by `prepare` on the first call; later calls wait for it.
  /// Throws std::bad_alloc, in every call, when preparing them ran out of memory: the
  /// exception is kept from crossing call_once, which not every C++ runtime survives.
  template <class Prepare>
  const BlockSearches& get(Prepare&& prepare) {
    std::call_once(once_, [&] {
      try {
        prepare(searches_);
      } catch (const std::bad_alloc&) {
        out_of_memory_ = true;
      }
    });
    if (out_of_memory_) throw std::bad_alloc();
    return searches_;
  }

 private:
  std::once_flag once_;
  bool out_of_memory_ = false;
  BlockSearches searches_;
};

}  // namespace quillstone
