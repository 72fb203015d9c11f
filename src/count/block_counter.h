#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "count/block_memory.h"
#include "count/block_searches.h"
#include "count/count_request.h"
#include "count/count_results.h"
#include "count/record_assembler.h"
#include "count/record_counter.h"
#include "io/byte_source.h"
#include "search/kernel.h"

namespace quillstone {

/// Input read at a time: big enough to make reads cheap, small enough to stay in the
/// core's L2 cache while every comparison string is searched in it.
inline constexpr std::size_t kDefaultBlockSize = 256 * 1024;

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
/// State that crosses a block edge: the carried tail and the assembler's record in
/// progress, at most one of the two non-empty at a time (block_counter.cpp opens with the
/// block buffer's layout and what it holds).
class BlockCounter : private StringCounter {
 public:
  /// The memory a counter works in, besides its searches (see BlockMemory).
  using Memory = BlockMemory;

  /// With `shared`, the searches are those of every counter given it, prepared by the
  /// first of them. With `memory`, laid out for the same request and block size and
  /// outliving the counter, it works there; else it allocates its own.
  BlockCounter(const CountRequest& request, CountResults& results,
               std::size_t block_size = kDefaultBlockSize,
               const SearchKernel& kernel = best_kernel(), SharedSearches* shared = nullptr,
               const Memory* memory = nullptr);
  BlockCounter(const BlockCounter&) = delete;
  BlockCounter& operator=(const BlockCounter&) = delete;

  /// Reads `source` to its end and updates the results; stops at a read that fails.
  void count(ByteSource& source);

  /// Whether counting stopped at a failed read, leaving the results incomplete.
  bool read_failed() const { return read_failed_; }

  /// Whether counting stopped at a 0x1A end mark rather than at the end of the source.
  bool met_end_mark() const { return met_end_mark_; }

 private:
  /// Whether the blocks count one comparison string and nothing else, with a kernel that
  /// counts it in the pass that scans the shape of the plain lines.
  bool counts_one_string_alone() const;
  /// Takes the searches, prepared on `sample`, the input's first bytes (`small_input`
  /// when they are all of a short input), or shared with the other ranges.
  void prepare_needles(std::string_view sample, bool small_input);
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
  /// exact path has begun; `last` when the input has nothing more. A loop over the steps
  /// below, each of which takes the text from `walk.at` on.
  BlockEnd count_block(const char* text, std::size_t size, bool last);

  /// Where counting stands in a block. Bytes before `pending` are counted; [pending, at)
  /// are plain lines passed over but not yet counted, counted in one call before anything
  /// else is, so that a run of them takes one scan however the shape scan stops among
  /// them.
  struct BlockWalk {
    const char* text;
    std::size_t size;
    bool last;  ///< the input has nothing after this block
    std::size_t at = 0;
    std::size_t pending = 0;
    std::string_view rest() const { return {text + at, size - at}; }
  };
  /// How the plain lines of a block are taken, the same for all its steps.
  struct LinePlan {
    /// Long lines counted with the plain lines around them (see count_long_line).
    bool records_as_lines;
    /// Bytes before its LF from which a line is long: with records_as_lines, a line of
    /// exactly a record's length is counted as a plain line, which it then is.
    std::size_t long_line;
    /// The shape scanned a chunk at a time (see pass_plain_lines).
    bool chunked;
    /// The one string counted in the pass that finds where the plain lines stop.
    bool one_string_alone;
  };
  /// What stopped a run of plain lines.
  enum class LinesStop {
    ChunkEnd,  ///< the end of a chunk: more plain lines may follow
    LongLine,  ///< a line of a record's length or more starts at `at`
    Special,   ///< the line from `at` holds a zero byte or the end mark
    Tail,      ///< the rest of the block is the start of a line without its LF
  };
  /// The plan for the next block: the value table may have filled since the last one.
  LinePlan line_plan() const;
  /// Step: the record the exact path began in the block before, finished. False when it
  /// met the end mark.
  bool finish_begun_record(BlockWalk& walk);
  /// Step: passes over the plain lines from `at`, which are left pending or counted, and
  /// tells what stopped them.
  LinesStop pass_plain_lines(BlockWalk& walk, const LinePlan& plan);
  /// With the one string alone: counts it over the plain lines from `at` in the pass that
  /// finds where they stop, and moves past them; false when none were found.
  bool count_plain_lines_with_string(BlockWalk& walk);
  /// Step: counts the long line at `at`, without special bytes, up to its LF.
  void count_long_line(BlockWalk& walk, bool records_as_lines);
  /// Step: counts the line at `at`, which holds a zero byte or the end mark, through the
  /// exact path, up to its LF. False when it met the end mark.
  bool count_special_line(BlockWalk& walk);
  /// Step: counts the whole records of the block's last bytes, the start of a line without
  /// an LF, and leaves the rest to be carried over.
  BlockEnd count_tail(BlockWalk& walk);
  /// Counts the plain lines passed over, [pending, at).
  void count_pending(BlockWalk& walk);
  /// Whether a text of `size` bytes at `text` has the block buffer's room around it.
  bool holds_text(const char* text, std::size_t size) const;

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
  /// Counts the one-byte strings in [text, text + size) into byte_counts_, when there are
  /// any: called over each tile of the other searches, while it is in the L1 cache.
  void count_one_byte_strings(const char* text, std::size_t size);
  /// Adds byte_counts_ to the totals of `results`, and clears them.
  void add_one_byte_totals(CountResults& results);
  /// Whether string 1's run is followed a step at a time (follow_runs), not through its
  /// matches' positions (update_runs).
  bool runs_follow_steps() const;
  /// Follows the run of lines holding `needle` (string 1) through the text, whole
  /// records, a step of 64 positions at a time; returns the needle's matches in it.
  std::size_t follow_runs(const char* text, std::size_t size, const NeedleSearch& needle);
  /// Follows the run of lines holding string 1 through the `matches` stored positions.
  void update_runs(const char* text, std::size_t size, std::size_t matches);
  /// Enters the value after each match of the marker that starts in [tile, tile_end) of
  /// the text, while the tile is still in the L1 cache; false once the table is full.
  bool collect_tile_values(const char* text, std::size_t size, std::size_t tile,
                           std::size_t tile_end);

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
  /// Whether the blocks search raw text, skipping the translation (raw_search_allowed).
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
  /// The one-byte count's counter per needle (BlockSearches::bytes).
  std::array<std::uint64_t, kMaxPatterns> byte_counts_{};
  /// Non-empty only when the exact path stopped inside a record; the next block then
  /// begins inside that record and finishes it there.
  RecordAssembler assembler_;
  bool met_end_mark_ = false;
  bool read_failed_ = false;
};

}  // namespace quillstone
