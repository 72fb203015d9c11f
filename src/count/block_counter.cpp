// The block buffer (BlockMemory::block), as every block finds it:
//
//   | kCarryRoom or more        | read area, page-aligned              | kReadSlack or more |
//   |   ...      | carried tail | bytes of the latest read             |   ...              |
//                ^ text                                                ^ text + size
//
// - The read area begins at the first page start at least kCarryRoom bytes into the
//   buffer, and the buffer goes on for at least block_size + kReadSlack bytes after it.
// - The carried tail is what the block before left uncounted at its end: the start of a
//   line, or of a record cut from a long line, without its LF, and holding no zero byte
//   and no end mark; one record long at most. It is moved to just before the read area,
//   so that it and the next read's bytes are one text. It is empty whenever the exact
//   path holds a record begun, and that record is finished before anything else.
// - So at least kCarryRoom - kMaxRecordLength bytes of the buffer lie before a block's
//   text, and at least kReadSlack after it: the one pass and the needle scans may load
//   bytes there, never count them. Those bytes are whatever earlier blocks left, or
//   never written at all.
// - A text counted in a block is no longer than the block itself, so string 1's position
//   list (BlockMemory::position_entries) has room for every match in it; the marker's
//   list is filled a tile at a time (BlockMemory::marker_entries).
//
// The debug and the sanitizer builds assert these where a block begins and ends.

#include "count/block_counter.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

#include "count/record.h"
#include "count/record_counter.h"
#include "count/value_collector.h"

namespace quillstone {
namespace {

static_assert(kCarryRoom >= kMaxRecordLength + kTileSlack,
              "the one pass loads kTileSlack bytes before a text that begins with a carried tail");
static_assert(kReadSlack >= kTileSlack, "the one pass loads kTileSlack bytes past a text's end");

constexpr std::size_t kSampleSize = 64 * 1024;
/// Text whose shape is scanned before its lines are counted, where the lines around
/// matches are looked at (see line_plan): two tiles, which the shape scan brings into
/// the L1 cache for the searches and the looks that follow.
constexpr std::size_t kShapeChunk = 32 * 1024;
/// Text whose shape is scanned where the plain-lines count stopped, before it takes over
/// again: the long lines of the benchmark log (1 to 3 KiB) end in it, and the lines that
/// it then counts with the shape scan and the needle scan apart stay few.
constexpr std::size_t kShapeAfterPlainLines = 4 * 1024;

/// Whether `tail` may be carried over to the next block: no longer than a record, and
/// holding no LF, no zero byte and no end mark.
[[maybe_unused]] bool carriable(std::string_view tail) {
  const char stops[] = {'\n', '\0', kEndOfFileMark};
  return tail.size() <= kMaxRecordLength &&
         tail.find_first_of(std::string_view(stops, sizeof stops)) == std::string_view::npos;
}

/// Whether the match of `length` bytes at `at` in raw text ends at a CR that reads as
/// nothing, being followed by an LF: no record holds such a match.
bool ends_at_dropped_cr(const char* at, std::size_t length, const char* end) {
  return drops_out(at + length - 1, end);
}

/// Keeps, of the `count` matches of `length` bytes at `positions` in raw `text`, those that
/// a record holds: the ones not ending at a dropped CR. Returns how many are kept.
std::size_t drop_matches_at_dropped_cr(const char* text, std::size_t size, std::uint32_t* positions,
                                       std::size_t count, std::size_t length) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!ends_at_dropped_cr(text + positions[i], length, text + size))
      positions[kept++] = positions[i];
  }
  return kept;
}

}  // namespace

BlockCounter::BlockCounter(const CountRequest& request, CountResults& results,
                           std::size_t block_size, const SearchKernel& kernel,
                           SharedSearches* shared, const Memory* memory)
    : request_(request),
      results_(results),
      kernel_(kernel),
      block_size_(std::max<std::size_t>(block_size, 1)),
      raw_search_allowed_(quillstone::raw_search_allowed(request)),
      // Left uninitialised: bytes and entries are written before they are counted (the
      // scans may load bytes around the text, never count them), and a small file then
      // touches only the few pages it needs.
      storage_(memory ? nullptr
                      : std::make_unique_for_overwrite<char[]>(Memory::size(block_size, request))),
      memory_(memory ? *memory : Memory::lay_out(storage_.get(), block_size, request)),
      read_area_(memory_.read_area()),
      shared_(shared) {
  assert(reinterpret_cast<std::uintptr_t>(read_area_) % kPage == 0);
  assert(read_area_ - memory_.block >= static_cast<std::ptrdiff_t>(kCarryRoom));
  assert(read_area_ + block_size_ + kReadSlack <= memory_.block + Memory::buffer_size(block_size_));
}

bool BlockCounter::counts_one_string_alone() const {
  const auto& strings = request_.patterns.strings;
  return kernel_.count_in_plain_lines != nullptr && raw_search_allowed_ && !searches_->one_pass &&
         !request_.longest_run && !request_.values && strings.size() == 1 && !strings[0].empty() &&
         searches_->byte_slot_of[0] == BlockSearches::kNoSlot &&  // a byte: counted apart
         !ends_in_cr(strings[0]);  // whose matches at a dropped CR this count cannot take off
}

void BlockCounter::prepare_needles(std::string_view sample, bool small_input) {
  const auto prepare = [&](BlockSearches& searches) {
    prepare_block_searches(searches, request_, kernel_, raw_search_allowed_, sample, small_input);
  };
  if (shared_) {
    searches_ = &shared_->get(prepare);
  } else {
    prepare(own_);
  }
  if (!searches_->one_pass) return;
  slot_count_ = searches_->slot_count;
}

bool BlockCounter::holds_text(const char* text, std::size_t size) const {
  return text - memory_.block >= static_cast<std::ptrdiff_t>(kCarryRoom - kMaxRecordLength) &&
         text + size + kReadSlack <= memory_.block + Memory::buffer_size(block_size_);
}

void BlockCounter::count(ByteSource& source) {
  results_.current_run = 0;
  // The carried tail: the last `carried` bytes of the block before, moved to just before
  // the read area; they begin the next block (see the buffer's layout above).
  std::size_t carried = 0;
  bool needles_ready = false;
  for (;;) {
    char* const text = read_area_ - carried;
    const ReadResult read = source.read(read_area_, block_size_);
    if (!read) {
      read_failed_ = true;
      return;
    }
    const std::size_t got = *read;
    const std::size_t size = carried + got;
    assert(got <= block_size_ && holds_text(text, size));
    if (!needles_ready) {
      // A read gives fewer bytes than asked only at the end of the input.
      prepare_needles(std::string_view(text, std::min(size, kSampleSize)),
                      got < block_size_ && size < kernel_.one_pass_input_from);
      needles_ready = true;
    }
    const BlockEnd end = count_block(text, size, got == 0);
    if (end.input_ended) return finish_exactly();
    std::memmove(read_area_ - end.tail_size, text + size - end.tail_size, end.tail_size);
    carried = end.tail_size;
    assert(carried == 0 || assembler_.at_record_start());
  }
}

BlockCounter::BlockEnd BlockCounter::count_block(const char* text, std::size_t size, bool last) {
  BlockWalk walk{text, size, last};
  if (!finish_begun_record(walk)) return {true, 0};
  if (!raw_search_allowed_) {
    // Every record is the exact path's.
    if (walk.at < size && !count_exactly_until_mark(walk.rest())) return {true, 0};
    return {last, 0};
  }
  const LinePlan plan = line_plan();
  while (walk.at < size) {
    const LinesStop stop = pass_plain_lines(walk, plan);
    if (stop == LinesStop::LongLine) {
      count_long_line(walk, plan.records_as_lines);
    } else if (stop == LinesStop::Special) {
      if (!count_special_line(walk)) return {true, 0};
    } else if (stop == LinesStop::Tail) {
      return count_tail(walk);
    }
  }
  count_pending(walk);
  return {last, 0};
}

BlockCounter::LinePlan BlockCounter::line_plan() const {
  LinePlan plan{};
  // A long line's records hold the strings just as the plain line does but for the
  // matches that cross a cut, which cut_crossings takes away: without the run, which
  // counts each record, and the values, which stop at a record's end, a long line is
  // counted with the plain lines around it. A line of exactly one record's length (a CR
  // before its LF aside) has no cut inside it: the record after it is its LF alone.
  plan.records_as_lines = !request_.longest_run && !request_.values;
  // Its LF alone is the record after it, which holds nothing then: over lines of 1024
  // bytes and an LF, each stopping the shape scan took 1.1 times as long as lines of 1023.
  plan.long_line = plan.records_as_lines ? kLongLine + 1 : kLongLine;
  // Scanning the shape a chunk at a time pays where the lines around string 1's or the
  // marker's matches are looked at after the searches: they are then still in the L1
  // cache. Without that, or with the one pass, the chunks only add their own cost; a run
  // followed a step at a time looks at no line after the searches.
  plan.chunked = raw_search_allowed_ && !searches_->one_pass &&
                 ((request_.longest_run && !runs_follow_steps()) ||
                  (request_.values && !results_.values.full()));
  plan.one_string_alone = counts_one_string_alone();
  return plan;
}

bool BlockCounter::finish_begun_record(BlockWalk& walk) {
  // A record that the exact path has begun is finished there. The record after it begins
  // at a record start, from which reading goes on just as from a line start, so the
  // blocks take over again there even in the middle of a long line.
  if (assembler_.at_record_start()) return true;
  const char* lf = find_byte(walk.text, walk.size, '\n');
  const std::size_t line_end = lf ? static_cast<std::size_t>(lf - walk.text) + 1 : walk.size;
  while (!assembler_.at_record_start() && walk.at < line_end) {
    const std::size_t piece = std::min(line_end - walk.at, assembler_.bytes_to_fill());
    if (!count_exactly_until_mark(std::string_view(walk.text + walk.at, piece))) return false;
    walk.at += piece;
  }
  walk.pending = walk.at;
  // Feeding the LF ends a record: only a block without one ends inside the record.
  assert(assembler_.at_record_start() || walk.at == walk.size);
  return true;
}

BlockCounter::LinesStop BlockCounter::pass_plain_lines(BlockWalk& walk, const LinePlan& plan) {
  std::size_t chunk = plan.chunked ? kShapeChunk : 0;
  // With the one string alone, the plain lines ahead are counted in the pass that finds
  // where they stop; from there the shape is scanned a chunk on, to see what stopped
  // them. Where they stop at once, the rest is scanned whole, as without the count.
  if (plan.one_string_alone && count_plain_lines_with_string(walk)) chunk = kShapeAfterPlainLines;
  const char* const rest = walk.text + walk.at;
  const std::size_t rest_size = walk.size - walk.at;
  // A chunk shorter than the rest stops the scan early: the lines that end in it are
  // counted, and the next chunk starts at the line start after them. Without an LF in
  // it, or where the rest is little more, the rest is scanned whole.
  BlockShape shape;
  if (chunk != 0 && rest_size >= 2 * chunk) {
    shape = kernel_.scan_shape(rest, chunk, plan.long_line);
    const bool plain_chunk = shape.first_special == chunk && shape.long_line_start == chunk;
    if (plain_chunk && shape.after_last_lf != 0) {
      walk.at += shape.after_last_lf;
      count_pending(walk);
      return LinesStop::ChunkEnd;
    }
    if (plain_chunk) {
      shape = kernel_.scan_shape(rest, rest_size, plan.long_line);
    } else {
      // What stopped the scan is in the chunk; the other was not met.
      if (shape.first_special == chunk) shape.first_special = rest_size;
      if (shape.long_line_start == chunk) shape.long_line_start = rest_size;
    }
  } else {
    shape = kernel_.scan_shape(rest, rest_size, plan.long_line);
  }
  walk.at += shape.after_last_lf;
  if (shape.long_line_start < rest_size) return LinesStop::LongLine;
  if (shape.first_special < rest_size) return LinesStop::Special;
  return LinesStop::Tail;
}

bool BlockCounter::count_plain_lines_with_string(BlockWalk& walk) {
  const PlainLinesCount plain =
      kernel_.count_in_plain_lines(walk.text + walk.at, walk.size - walk.at, searches_->needles[0]);
  if (plain.lines_end == 0) return false;
  count_pending(walk);
  results_.occurrences[0] += static_cast<std::int64_t>(plain.matches);
  walk.at += plain.lines_end;
  walk.pending = walk.at;
  return true;
}

void BlockCounter::count_long_line(BlockWalk& walk, bool records_as_lines) {
  // Without special bytes, the line's records are the cuts of its raw bytes, but for the
  // last, whose end a CR before the LF may shorten. Its first record's length of bytes
  // holds no LF, since the line is long, and the shape scan ends a long line at its LF.
  const char* const line = walk.text + walk.at;
  assert(walk.size - walk.at > kMaxRecordLength);
  const char* const lf =
      find_byte(line + kMaxRecordLength, walk.size - walk.at - kMaxRecordLength, '\n');
  assert(lf != nullptr);
  const auto before_lf = static_cast<std::size_t>(lf - line);
  const std::size_t kept = before_lf - (lf[-1] == '\r' ? 1 : 0);
  if (records_as_lines && (kept == kMaxRecordLength || searches_->cut_crossings.usable())) {
    searches_->cut_crossings.take_away(line, kept, results_.occurrences.data());
    walk.at += before_lf + 1;  // left pending, with the plain lines around it
    return;
  }
  count_pending(walk);
  const std::size_t cut = kept / kMaxRecordLength * kMaxRecordLength;
  count_cut_records(line, cut);
  const std::size_t rest_of_line = before_lf - cut;
  if (rest_of_line == 0) {
    // The LF alone is the last record: no string or marker holds an LF, so it holds
    // nothing but the end of the run. Lines of exactly a record's length end so.
    if (request_.longest_run) results_.end_run();
  } else if (fits_one_record(rest_of_line)) {
    count_lines(line + cut, rest_of_line + 1);
  } else {
    count_exactly(std::string_view(line + cut, rest_of_line + 1));
  }
  walk.at += before_lf + 1;
  walk.pending = walk.at;
}

bool BlockCounter::count_special_line(BlockWalk& walk) {
  count_pending(walk);
  const char* const lf = find_byte(walk.text + walk.at, walk.size - walk.at, '\n');
  const std::size_t line_end = lf ? static_cast<std::size_t>(lf - walk.text) + 1 : walk.size;
  if (!count_exactly_until_mark(std::string_view(walk.text + walk.at, line_end - walk.at)))
    return false;
  walk.at = line_end;
  walk.pending = walk.at;
  return true;
}

BlockCounter::BlockEnd BlockCounter::count_tail(BlockWalk& walk) {
  count_pending(walk);
  assert(assembler_.at_record_start());
  // The rest is the start of a line without its LF, and without special bytes. Its
  // whole records are counted here; at the end of input no CR can drop, elsewhere its
  // last byte may be a CR whose LF is still to come.
  std::size_t tail_size = walk.size - walk.at;
  const std::size_t cut = tail_size == 0 ? 0
                                         : (walk.last ? tail_size : tail_size - 1) /
                                               kMaxRecordLength * kMaxRecordLength;
  count_cut_records(walk.text + walk.at, cut);
  walk.at += cut;
  tail_size -= cut;
  if (walk.last) {
    if (tail_size != 0) count_lines(walk.text + walk.at, tail_size);
    return {true, 0};
  }
  // At most one record is left, which the next block begins with: handed to the exact
  // path instead, a record ending in a lone CR would wait there for the next byte, and
  // the next block would begin inside it, again and again through text of lone CRs.
  assert(carriable(walk.rest()));
  return {false, tail_size};
}

void BlockCounter::count_pending(BlockWalk& walk) {
  assert(walk.pending <= walk.at && walk.at <= walk.size);
  count_lines(walk.text + walk.pending, walk.at - walk.pending);
  walk.pending = walk.at;
}

void BlockCounter::count_cut_records(const char* text, std::size_t size) {
  // Without the run and the values (only then are the crossings prepared), the records
  // are searched as one line and the matches across their cuts taken away: a search per
  // record made the sparse log with CR-only line ends, which has no LF, take 1.12 times
  // as long with 20 strings (paired, one core).
  if (searches_->cut_crossings.usable()) {
    const std::size_t whole = size / kMaxRecordLength * kMaxRecordLength;
    count_lines(text, whole);
    searches_->cut_crossings.take_away(text, whole, results_.occurrences.data());
    return;
  }
  for (std::size_t at = 0; at + kMaxRecordLength <= size; at += kMaxRecordLength) {
    count_lines(text + at, kMaxRecordLength);
  }
}

void BlockCounter::count_lines(const char* text, std::size_t size) {
  if (size == 0) return;
  assert(size <= Memory::position_entries(block_size_));
  const auto& strings = request_.patterns.strings;
  const bool runs_wanted = request_.longest_run;
  // Once every slot is taken, no later value can change the table: the marker is no
  // longer looked for from the next tile on.
  bool values_wanted = request_.values && !results_.values.full();
  if (searches_->one_pass) return count_lines_in_one_pass(text, size, runs_wanted, values_wanted);
  std::size_t run_matches = 0;
  const bool runs_by_steps = runs_wanted && runs_follow_steps();
  // Every string is searched over one tile before the next tile: a tile stays in the L1
  // cache for all of them, where a whole block would be fetched from L2 once per string.
  // A string 1 whose run is followed a step at a time is counted by that scan instead,
  // over the whole text after the tiles.
  for (std::size_t tile = 0; tile < size; tile += kTileSize) {
    const std::size_t tile_end = std::min(size, tile + kTileSize);
    count_one_byte_strings(text + tile, tile_end - tile);
    for (std::size_t k = runs_by_steps ? 1 : 0; k < strings.size(); ++k) {
      if (strings[k].empty() || searches_->byte_slot_of[k] != BlockSearches::kNoSlot) continue;
      const bool need_positions = k == 0 && runs_wanted;
      const std::size_t found =
          find_in_tile(text, size, tile, tile_end, searches_->needles[k],
                       need_positions ? memory_.run_positions : nullptr, run_matches);
      results_.occurrences[k] += static_cast<std::int64_t>(found);
      if (need_positions) run_matches += found;
      if (!searches_->before_lf[k].empty()) {
        results_.occurrences[k] -= static_cast<std::int64_t>(
            find_in_tile(text, size, tile, tile_end, searches_->before_lf_needles[k], nullptr, 0));
      }
    }
    if (values_wanted) values_wanted = collect_tile_values(text, size, tile, tile_end);
  }
  if (runs_by_steps) {
    results_.occurrences[0] +=
        static_cast<std::int64_t>(follow_runs(text, size, searches_->needles[0]));
  } else if (runs_wanted) {
    update_runs(text, size, run_matches);
  }
  add_one_byte_totals(results_);
}

void BlockCounter::count_lines_in_one_pass(const char* text, std::size_t size, bool runs_wanted,
                                           bool values_wanted) {
  std::uint64_t* const counts = start_one_pass();
  // String 1's matches for the run and the marker's for the values are found by their
  // own scans of each tile, just after the one pass leaves the tile in the L1 cache: a
  // position list in the one pass costs a store and an add at every candidate of every
  // string, and made -c at 20 strings take 1.23 times as long as the count without it on
  // the dense log; now about 1.1. Once the value table is full, the marker's matches
  // change nothing and are no longer looked for. String 1 followed through the lines is
  // scanned over the whole text after the tiles: a call per tile took 1.5 % of the time.
  std::size_t run_matches = 0;
  const bool runs_by_steps = runs_wanted && runs_follow_steps();
  // The block buffer has room before and after any text in it (kCarryRoom, kReadSlack).
  for (std::size_t tile = 0; tile < size; tile += kMaxTile) {
    const std::size_t tile_end = std::min(size, tile + kMaxTile);
    if (slot_count_ != 0)  // else every string is empty: only the marker is searched
      kernel_.scan_tile(text, size, tile, tile_end, searches_->multi, *memory_.scratch, counts);
    count_one_byte_strings(text + tile, tile_end - tile);
    if (runs_wanted && !runs_by_steps) {
      run_matches += find_in_tile(text, size, tile, tile_end, searches_->run_needle,
                                  memory_.run_positions, run_matches);
    }
    if (values_wanted) values_wanted = collect_tile_values(text, size, tile, tile_end);
  }
  add_one_pass_totals(results_, true);
  add_one_byte_totals(results_);
  if (runs_by_steps) {
    follow_runs(text, size, searches_->run_needle);
  } else if (runs_wanted) {
    update_runs(text, size, run_matches);
  }
}

std::uint64_t* BlockCounter::start_one_pass() {
  std::fill_n(slot_counts_.begin(), slot_count_, 0);
  return slot_counts_.data();
}

void BlockCounter::add_one_pass_totals(CountResults& results, bool raw) {
  const auto& strings = request_.patterns.strings;
  for (std::size_t k = 0; k < strings.size(); ++k) {
    const std::uint32_t slot = searches_->slot_of[k];
    if (slot != BlockSearches::kNoSlot)
      results.occurrences[k] += static_cast<std::int64_t>(slot_counts_[slot]);
  }
  // A record is translated text: a CR before an LF there stayed (CR CR LF) and counts.
  if (!raw) return;
  const std::vector<std::uint32_t>& before_lf_slot_of = searches_->before_lf_slot_of;
  for (std::size_t k = 0; k < before_lf_slot_of.size(); ++k) {
    if (before_lf_slot_of[k] != BlockSearches::kNoSlot)
      results.occurrences[k] -= static_cast<std::int64_t>(slot_counts_[before_lf_slot_of[k]]);
  }
}

void BlockCounter::count_one_byte_strings(const char* text, std::size_t size) {
  if (!searches_->bytes.bytes.empty())
    kernel_.count_bytes(text, size, searches_->bytes, byte_counts_.data());
}

void BlockCounter::add_one_byte_totals(CountResults& results) {
  if (searches_->bytes.bytes.empty()) return;
  const std::vector<std::uint32_t>& byte_slot_of = searches_->byte_slot_of;
  for (std::size_t k = 0; k < byte_slot_of.size(); ++k) {
    if (byte_slot_of[k] != BlockSearches::kNoSlot)
      results.occurrences[k] += static_cast<std::int64_t>(byte_counts_[byte_slot_of[k]]);
  }
  std::fill_n(byte_counts_.begin(), searches_->bytes.bytes.size(), 0);
}

std::size_t BlockCounter::find_in_tile(const char* text, std::size_t size, std::size_t tile,
                                       std::size_t tile_end, const NeedleSearch& needle,
                                       std::uint32_t* positions, std::size_t stored) const {
  // Matches starting in the tile may end up to length - 1 bytes past it.
  const std::size_t end = std::min(size, tile_end + needle.bytes.size() - 1);
  std::uint32_t* out = positions ? positions + stored : nullptr;
  // The block buffer goes on for at least kReadSlack bytes past any text in it.
  const std::size_t found =
      kernel_.find_matches(text + tile, end - tile, size - tile + kReadSlack, needle, out);
  if (out) {
    for (std::size_t i = 0; i < found; ++i) out[i] += static_cast<std::uint32_t>(tile);
  }
  return found;
}

bool BlockCounter::runs_follow_steps() const {
  // A match of a string ending in CR may end at a CR that reads as nothing, and its line
  // then holds it only if it has another: those are followed through the positions.
  return !ends_in_cr(request_.patterns.first());
}

std::size_t BlockCounter::follow_runs(const char* text, std::size_t size,
                                      const NeedleSearch& needle) {
  LineRuns runs;
  runs.current = results_.current_run;
  runs.longest = results_.max_run;
  runs.leading = results_.leading_run;
  runs.broken = results_.run_broken;
  // The block buffer goes on for at least kReadSlack bytes past any text in it.
  const std::size_t found =
      kernel_.follow_line_runs(text, size, size, size + kReadSlack, needle, runs);
  // The text is whole records: one that ends without an LF ends with the text.
  if (text[size - 1] != '\n') runs.end_line(runs.open_line_holds);
  results_.current_run = runs.current;
  results_.max_run = runs.longest;
  results_.leading_run = runs.leading;
  results_.run_broken = runs.broken;
  return found;
}

void BlockCounter::update_runs(const char* text, std::size_t size, std::size_t matches) {
  // `unseen` is the start of the first line whose holding string 1 is not yet known;
  // the run so far ends just before it.
  std::size_t unseen = 0;
  const std::string& first = request_.patterns.first();
  if (ends_in_cr(first))
    matches = drop_matches_at_dropped_cr(text, size, memory_.run_positions, matches, first.size());
  for (std::size_t i = 0; i < matches; ++i) {
    const std::size_t at = memory_.run_positions[i];
    if (at < unseen) continue;  // another match in a line already counted
    // Lines without string 1 came between when an LF stands before the match's line:
    // looked for back from the match with the vector search. String 1 mostly stands near
    // the start of its line, and forward from `unseen` the search went over the whole
    // line before it.
    if (find_last_byte(text + unseen, at - unseen, '\n') != nullptr) results_.end_run();
    results_.extend_run();
    const char* lf_after = find_byte(text + at, size - at, '\n');
    unseen = lf_after ? static_cast<std::size_t>(lf_after - text) + 1 : size;
  }
  if (unseen < size) results_.end_run();  // lines without string 1 follow
}

bool BlockCounter::collect_tile_values(const char* text, std::size_t size, std::size_t tile,
                                       std::size_t tile_end) {
  const ValueRequest& values = *request_.values;
  assert(tile_end - tile <= Memory::marker_entries(block_size_));
  std::uint32_t* const positions = memory_.marker_positions;
  std::size_t matches = find_in_tile(text, size, tile, tile_end, searches_->marker, positions, 0);
  if (ends_in_cr(values.marker))
    matches = drop_matches_at_dropped_cr(text, size, positions, matches, values.marker.size());
  enter_values_after(text, text + size, positions, matches, values.marker.size(), values.length,
                     results_.values);
  return !results_.values.full();
}

bool BlockCounter::count_exactly_until_mark(std::string_view raw) {
  const char* mark = find_byte(raw.data(), raw.size(), kEndOfFileMark);
  count_exactly(mark ? raw.substr(0, static_cast<std::size_t>(mark - raw.data())) : raw);
  if (mark) met_end_mark_ = true;
  return mark == nullptr;
}

void BlockCounter::count_exactly(std::string_view raw) {
  assembler_.feed(raw, [this](std::string_view record) { count_one_record(record); });
}

void BlockCounter::finish_exactly() {
  assembler_.finish([this](std::string_view record) { count_one_record(record); });
}

void BlockCounter::count_one_record(std::string_view record) {
  if (!searches_->one_pass) return count_record(record, request_, results_);
  count_record(record, request_, results_, *this);
}

void BlockCounter::add_matches(std::string_view text, CountResults& results) {
  // One pass for every string, as in the blocks: the long lines of a log come here, and
  // searching them once per string took 6 % of the time at 20 strings on the benchmark
  // log. The text is copied where the scan may load around it.
  assert(text.size() <= kMaxRecordLength);
  std::memcpy(memory_.record_area + kTileSlack, text.data(), text.size());
  const char* const copy = memory_.record_area + kTileSlack;
  std::uint64_t* const counts = start_one_pass();
  if (!text.empty() && slot_count_ != 0)
    kernel_.scan_tile(copy, text.size(), 0, text.size(), searches_->multi, *memory_.scratch,
                      counts);
  count_one_byte_strings(text.data(), text.size());
  add_one_pass_totals(results, false);
  add_one_byte_totals(results);
}

}  // namespace quillstone
