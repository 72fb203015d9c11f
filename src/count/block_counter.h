#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "count/count_request.h"
#include "count/count_results.h"
#include "count/cut_crossings.h"
#include "count/record_assembler.h"
#include "count/record_counter.h"
#include "io/byte_source.h"
#include "search/kernel.h"

namespace quillstone {

/// Input read at a time: big enough to make reads cheap, small enough to stay in the
/// core's L2 cache while every comparison string is searched in it.
inline constexpr std::size_t kDefaultBlockSize = 256 * 1024;

/// The searches a count's blocks use, prepared on the input's first bytes: each string
/// alone, or every string in one pass and the needles whose positions are wanted alone.
struct BlockSearches {
  /// Whether the needles are searched in one pass (the kernel has it, and there are
  /// enough of them to gain from it); else each needle is searched alone.
  bool one_pass = false;
  std::vector<NeedleSearch> needles;  ///< one per comparison string; empty ones unused
  NeedleSearch marker;                ///< with values; searched alone with the one pass too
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
  static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};
};

/// The searches of one count cut into ranges, prepared once, on the sample of whichever
/// range's counter reads its first block first, and used as they stand by the others.
/// The ranges of a log look alike, and each range planning its own took about 1.1 ms of
/// the 11 ms a thread spent on a 256 MiB log over 15 CPUs, its allocations besides.
class SharedSearches {
 public:
  /// The searches, prepared by `prepare` on the first call; later calls wait for it.
  template <class Prepare>
  const BlockSearches& get(Prepare&& prepare) {
    std::call_once(once_, [&] { prepare(searches_); });
    return searches_;
  }

 private:
  std::once_flag once_;
  BlockSearches searches_;
};

/// Counts a whole input in big blocks, with results identical to reading it record by
/// record.
///
/// Nearly every block of a log is made of whole lines shorter than a record and holds no
/// 0x00 or 0x1A byte. On such text, and while no comparison string or marker holds an LF,
/// the text-mode translation changes only the matches that end at a CR it drops (a CR
/// before an LF), so each string is searched over the raw block at once, those matches
/// are taken off, and lines are looked at only where a match of string 1 or of the marker
/// needs them. A line of 1024 bytes or more is cut into its records, which
/// are its raw bytes 1024 at a time but for the last, where a CR before the LF may drop;
/// each is counted as a line of its own (without the run and the values, the line is
/// counted with the lines around it and the matches across its cuts taken away).
/// Everything else (zero bytes, the 0x1A end mark, strings holding an LF, and a
/// long line's last record when its CR drops and it is 1024 raw bytes before the LF) goes
/// through the RecordAssembler and count_record, the exact record-by-record path. Blocks
/// are cut after an LF or at a record start, so the two paths always meet at a record
/// start.
///
/// State that crosses a block edge: the carried tail (see `count`) and the assembler's
/// record in progress. At most one of the two is non-empty at a time.
class BlockCounter : private StringCounter {
 public:
  /// The memory a counter works in, besides its searches: laid out by lay_out in bytes
  /// that its caller owns, so that a thread counting range after range allocates nothing
  /// of its own. On all cores, each thread's first allocation mapped an arena of its own,
  /// and the pages of each range's scratch were faulted in anew: the threads' first
  /// blocks of a 256 MiB log on 15 CPUs waited 0.1 to 6 ms for it.
  struct Memory {
    char* block = nullptr;  ///< the block buffer, buffer_size(block_size) bytes
    TileScratch* scratch = nullptr;
    /// A record of the exact path, with room for the one pass's loads around it.
    char* record_area = nullptr;
    std::uint32_t* run_positions = nullptr;     ///< with -c: matches of string 1
    std::uint32_t* marker_positions = nullptr;  ///< with values: matches of the marker
  };
  /// The bytes of the memory of a counter for `request` with `block_size`.
  static std::size_t memory_size(std::size_t block_size, const CountRequest& request);
  /// The memory of a counter for `request` with `block_size`, in memory_size bytes at
  /// `bytes`, which need be aligned to nothing.
  static Memory lay_out(char* bytes, std::size_t block_size, const CountRequest& request);

  /// With `shared`, the searches are those of every counter given it, prepared by the
  /// first of them. With `memory`, laid out for the same request and block size and
  /// outliving the counter, it works there; else it allocates its own.
  BlockCounter(const CountRequest& request, CountResults& results,
               std::size_t block_size = kDefaultBlockSize,
               const SearchKernel& kernel = best_kernel(), SharedSearches* shared = nullptr,
               const Memory* memory = nullptr);
  BlockCounter(const BlockCounter&) = delete;
  BlockCounter& operator=(const BlockCounter&) = delete;

  /// The bytes of the block buffer of a counter with `block_size`.
  static std::size_t buffer_size(std::size_t block_size);

  /// Reads `source` to its end and updates the results; stops at a read that fails.
  void count(ByteSource& source);

  /// Whether counting stopped at a failed read, leaving the results incomplete.
  bool read_failed() const { return read_failed_; }

  /// Whether counting stopped at a 0x1A end mark rather than at the end of the source.
  bool met_end_mark() const { return met_end_mark_; }

 private:
  /// Whether the request lets blocks skip the translation.
  bool raw_search_allowed() const;
  /// Whether the blocks count one comparison string and nothing else, with a kernel that
  /// counts it in the pass that scans the shape of the plain lines.
  bool counts_one_string_alone() const;
  /// Takes the searches, prepared on `sample`, the input's first bytes (`small_input`
  /// when they are all of a short input), or shared with the other ranges.
  void prepare_needles(std::string_view sample, bool small_input);
  /// Fills `searches` for `sample` as prepare_needles describes.
  void prepare_searches(BlockSearches& searches, std::string_view sample, bool small_input) const;
  /// The first comparison string equal to string `k`: `k` itself when none before it is.
  std::size_t first_equal(std::size_t k) const;
  /// Prepares the one-pass search of every comparison string in `searches`.
  void prepare_multi_search(BlockSearches& searches) const;
  /// Zeroes the one pass's counters, one a slot, and gives them for the tile scans.
  std::uint64_t* start_one_pass();
  /// Adds the one pass's counters to each comparison string's total in `results`, less
  /// the matches that end at a dropped CR when the text scanned was `raw`.
  void add_one_pass_totals(CountResults& results, bool raw);
  /// count_lines with one pass over the text for every needle.
  void count_lines_in_one_pass(const char* text, std::size_t size, bool runs_wanted,
                               bool values_wanted);

  struct BlockEnd {
    bool input_ended;       ///< the last block was read, or the end mark met
    std::size_t tail_size;  ///< bytes at the block's end that start a record, to carry over
  };
  /// Counts one block of `size` bytes that begins at a line start or inside a record the
  /// exact path has begun; `last` when the input has nothing more.
  BlockEnd count_block(const char* text, std::size_t size, bool last);

  /// Counts whole lines (the last may lack its LF at the end of input) that hold no
  /// special byte and no line of 1024 bytes or more; or one record cut from a long line,
  /// which has no LF.
  void count_lines(const char* text, std::size_t size);
  /// Counts the first `size` / kMaxRecordLength records of a long line from `text`, a
  /// record start; its raw bytes hold no special byte and no LF in the records' span.
  void count_cut_records(const char* text, std::size_t size);
  /// Finds the matches of `needle` that start in [tile, tile_end), storing their offsets
  /// from `text` after the first `stored` entries of `positions` when it is not null.
  std::size_t find_in_tile(const char* text, std::size_t size, std::size_t tile,
                           std::size_t tile_end, const NeedleSearch& needle,
                           std::uint32_t* positions, std::size_t stored) const;
  /// Follows the run of lines holding string 1 through the `matches` stored positions.
  void update_runs(const char* text, std::size_t size, std::size_t matches);
  /// Enters the value after each of the `matches` stored marker positions.
  void collect_block_values(const char* text, std::size_t size, std::size_t matches);

  /// Feeds raw bytes to the exact path up to the first end mark; false if there was one.
  bool count_exactly_until_mark(std::string_view raw);
  /// Feeds raw bytes to the exact record-by-record path.
  void count_exactly(std::string_view raw);
  void finish_exactly();
  /// count_record, with the one pass when the blocks have it.
  void count_one_record(std::string_view record);
  /// The one pass as count_record's StringCounter.
  void add_matches(std::string_view text, CountResults& results) override;

  const CountRequest& request_;
  CountResults& results_;
  const SearchKernel& kernel_;
  const std::size_t block_size_;
  const bool raw_search_allowed_;

  std::unique_ptr<char[]> storage_;  ///< the memory, when no caller gave it
  Memory memory_;
  /// Where each read lands: page-aligned, with room before it for the carried tail.
  char* read_area_ = nullptr;
  SharedSearches* const shared_;
  /// This counter's own searches, used without `shared_`.
  BlockSearches own_;
  const BlockSearches* searches_ = &own_;  ///< the searches in use
  /// The one pass's counter per slot: a slot per distinct string, and one per distinct
  /// string that ends in CR, with an LF after it.
  std::array<std::uint64_t, 2 * kMaxPatterns> slot_counts_{};
  std::size_t slot_count_ = 0;
  /// Non-empty only when the exact path stopped inside a record; the next block then
  /// begins inside that record and finishes it there.
  RecordAssembler assembler_;
  bool met_end_mark_ = false;
  bool read_failed_ = false;
};

}  // namespace quillstone
