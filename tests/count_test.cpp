#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "count/count_file.h"
#include "count/range_counter.h"
#include "support/memory_source.h"

namespace quillstone {
namespace {

struct Options {
  std::vector<std::string> patterns = {};
  bool longest_run = true;
  std::string marker = {};
  int value_length = 0;
};

CountRequest request_for(const Options& options) {
  CountRequest request;
  request.patterns.strings = options.patterns;
  request.longest_run = options.longest_run;
  if (options.value_length != 0) {
    request.values = ValueRequest{options.marker, static_cast<std::size_t>(options.value_length)};
  }
  return request;
}

CountResults count_text(const std::string& text, const Options& options) {
  CountResults results;
  testing::MemorySource source(text);
  EXPECT_EQ(count_stream(source, request_for(options), results), CountStatus::Counted);
  return results;
}

/// `prefix` and the number, as in V100.
std::string numbered(const char* prefix, int number) {
  std::string text = prefix;
  text += std::to_string(number);
  return text;
}

std::vector<std::string> listed_values(const CountResults& results) {
  std::vector<std::string> values;
  values.reserve(static_cast<std::size_t>(results.values.used_slots()));
  for (int slot = 0; slot < results.values.used_slots(); ++slot) {
    values.emplace_back(results.values.shown(slot));
  }
  return values;
}

struct CountCase {
  const char* name;
  std::string text;
  std::vector<std::string> patterns;
  std::int64_t max_run;
  std::vector<std::int64_t> totals;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Counting : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counting, GivesTotalsAndLongestRun) {
  const CountCase& c = GetParam();
  const CountResults results = count_text(c.text, {.patterns = c.patterns});
  EXPECT_EQ(results.max_run, c.max_run);
  for (std::size_t k = 0; k < c.totals.size(); ++k) {
    EXPECT_EQ(results.occurrences[k], c.totals[k]) << "string " << k + 1;
  }
}

const std::string kLong(1500, 'E');

INSTANTIATE_TEST_SUITE_P(
    Cases, Counting,
    ::testing::Values(
        CountCase{"empty_file", "", {"ERROR"}, 0, {0}},
        CountCase{"example_log",
                  "ERROR ID=A001\nERROR ERROR ID=B002\nWARN ID=A001\n",
                  {"ERROR", "WARN"},
                  2,
                  {3, 1}},
        CountCase{"runs_break_and_restart", "ERROR\nERROR\nx\nERROR\n", {"ERROR"}, 2, {3}},
        CountCase{"last_line_without_lf", "x\nERROR", {"ERROR"}, 1, {1}},
        CountCase{
            "crlf_counts_like_lf", "ERROR\r\nERROR\r\nx\r\n", {"ERROR", "\n", "\r"}, 2, {2, 3, 0}},
        CountCase{"overlaps_all_count", "aaaa\n", {"aa", "aaaa", "aaaaa"}, 1, {3, 1, 0}},
        CountCase{"eof_mark_hides_the_rest",
                  "ERROR\n\x1a"
                  "ERROR\nERROR\n",
                  {"ERROR"},
                  1,
                  {1}},
        CountCase{"zero_byte_hides_the_rest_of_its_record",
                  std::string("ab\0ERROR\nERROR\n", 15),
                  {"ERROR"},
                  1,
                  {1}},
        CountCase{
            "match_across_a_line_end_does_not_count", "ER\nROR\n", {"ER\nRO", "R\nR"}, 0, {0, 0}},
        // 1500 bytes and an LF: records of 1024 and 477 bytes, both holding the string;
        // matches that would span the cut are lost (1500-4 = 1496 overlapping in one piece).
        CountCase{"long_line_is_two_records",
                  kLong + "\n",
                  {"EEEEE"},
                  2,
                  {(1024 - 4) + (1500 - 1024 - 4)}},
        CountCase{"no_string_means_every_record_runs", "a\nb\nc", {}, 3, {}},
        CountCase{"empty_string_runs_everywhere_and_totals_zero", "a\nb\n", {"", "a"}, 2, {0, 1}},
        CountCase{
            "match_inside_double_byte_character", "\x95\x5c\x8e\xa6\n", {"\x5c\x8e"}, 1, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Counting, WithoutRunsOrValuesTheTotalsStillCount) {
  const CountResults results =
      count_text("ERROR ID=A\nERROR\n", {.patterns = {"ERROR"}, .longest_run = false});
  EXPECT_EQ(results.value_count(), 0);
  EXPECT_EQ(results.occurrences[0], 2);
}

struct ValueCase {
  const char* name;
  std::string text;
  std::string marker;
  int value_length;
  std::vector<std::string> listed;
  std::int64_t value_count;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueCollection : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueCollection, ListsDistinctValuesInOrderOfFirstAppearance) {
  const ValueCase& c = GetParam();
  const CountResults results =
      count_text(c.text, {.marker = c.marker, .value_length = c.value_length});
  EXPECT_EQ(listed_values(results), c.listed);
  EXPECT_EQ(results.value_count(), c.value_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueCollection,
    ::testing::Values(
        ValueCase{"example_log",
                  "ERROR ID=A001\nERROR ERROR ID=B002\nWARN ID=A001\n",
                  "ID=",
                  4,
                  {"A001", "B002"},
                  2},
        ValueCase{"same_value_twice_in_a_record", "ID=A1 ID=A1\n", "ID=", 2, {"A1"}, 1},
        ValueCase{"no_marker", "ERROR\n", "ID=", 4, {}, 0},
        ValueCase{"empty_file", "", "ID=", 4, {}, 0},
        ValueCase{"value_takes_the_line_end", "x ID=AB\n", "ID=", 3, {"AB\n"}, 1},
        ValueCase{"overlapping_markers", "x===AB\n", "==", 1, {"=", "A"}, 2},
        // Past the record's end a value is zero-filled, so earlier lines never leak in:
        // AB followed by zeros differs from ABCD and is listed as AB.
        ValueCase{"short_value_is_zero_filled", "ID=ABCDEFG\nID=AB", "ID=", 4, {"ABCD", "AB"}, 2},
        ValueCase{
            "short_values_compare_equal", "ID=AB\nzzzzzzzzzzzz\nID=AB\n", "ID=", 4, {"AB\n"}, 1},
        ValueCase{"marker_at_the_end_of_the_input_gives_nothing", "x ID=", "ID=", 4, {}, 0},
        ValueCase{"marker_before_a_zero_byte_gives_nothing",
                  std::string("ID=\0AB\n", 7),
                  "ID=",
                  2,
                  {},
                  0},
        // The marker must lie before the zero byte; the value may run past it.
        ValueCase{"value_runs_past_a_zero_byte",
                  std::string("ID=A\0B\nID=A\0C\n", 14),
                  "ID=",
                  3,
                  {"A", "A"},
                  2},
        ValueCase{"value_of_the_split_long_line",
                  std::string(1020, '.') + "ID=ABCD\n",
                  "ID=",
                  4,
                  {"A"},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueCollection, KeepsThirtyValuesAndDropsTheThirtyFirst) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 31; ++i) {
    const std::string value = numbered("V", 100 + i);
    text += "ID=" + value + "\n";
    if (i < 30) expected.push_back(value);
  }
  text += "ID=V100\n";
  const CountResults results = count_text(text, {.marker = "ID=", .value_length = 4});
  EXPECT_EQ(results.value_count(), 30);
  EXPECT_EQ(listed_values(results), expected);
}

// A range lists only its own first 30 values. When the ranges before it already listed
// some of them, those 30 must still hold every value that the joined list has room for.
TEST(ValueCollection, RangesJoinIntoTheFirstThirtyValuesOfTheFile) {
  const auto value_lines = [](const char* prefix, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "ID=" + numbered(prefix, 100 + i) + "\n";
    return lines;
  };
  // Two ranges of 360 bytes: 15 values and filler, then those 15 again and 30 new ones.
  std::string text = value_lines("V", 15);
  for (int i = 0; i < 30; ++i) text += "xxxxxxx\n";
  text += value_lines("V", 15) + value_lines("W", 30);
  ASSERT_EQ(range_starts(testing::MemoryFile(text), text.size(), 2),
            (std::vector<std::uint64_t>{0, 360}));

  CountRequest request;
  request.values = ValueRequest{"ID=", 4};
  CountResults results;
  ASSERT_EQ(count_in_ranges(testing::MemoryFile(text), request, results, 2, 64),
            CountStatus::Counted);

  std::vector<std::string> expected;
  expected.reserve(30);
  for (int i = 0; i < 15; ++i) expected.push_back(numbered("V", 100 + i));
  for (int i = 0; i < 15; ++i) expected.push_back(numbered("W", 100 + i));
  EXPECT_EQ(listed_values(results), expected);
}

/// A file in memory that adds up the bytes its reads give.
class CountingFile final : public RandomAccessSource {
 public:
  explicit CountingFile(std::string_view bytes) : file_(bytes) {}
  std::int64_t size() const override { return file_.size(); }
  ReadResult read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override {
    const ReadResult got = file_.read_at(offset, destination, capacity);
    if (got) bytes_read += *got;
    return got;
  }
  mutable std::atomic<std::uint64_t> bytes_read{0};

 private:
  testing::MemoryFile file_;
};

struct RangeStartCase {
  const char* name;
  std::string text;
  std::size_t ranges;
  std::vector<std::uint64_t> starts;
};

void PrintTo(const RangeStartCase& c, std::ostream* os) { *os << c.name; }

class RangeStarts : public ::testing::TestWithParam<RangeStartCase> {};

// A range starts after the first LF of its own part; in a part with no LF of its own, at
// the part's first record start, 1024 bytes on and on from the start of the line it is
// in; in a part too short for either, nowhere. Finding the starts reads no byte twice,
// however few LFs the file has.
TEST_P(RangeStarts, ComeAfterAnLfOrAtARecordStartInTheirOwnPartAndReadEachByteOnce) {
  const RangeStartCase& c = GetParam();
  const CountingFile file(c.text);
  EXPECT_EQ(range_starts(file, c.text.size(), c.ranges), c.starts);
  EXPECT_LE(file.bytes_read.load(), c.text.size());
}

std::string with_lf_at(std::size_t size, std::size_t at, std::size_t also_at = 0) {
  std::string text(size, 'a');
  text[at] = '\n';
  if (also_at != 0) text[also_at] = '\n';
  return text;
}

constexpr std::uint64_t kRecord = 1024;

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeStarts,
    ::testing::Values(
        // A line from the file's start on: record starts every 1024 bytes from 0.
        RangeStartCase{"without_lf", std::string(1 << 20, 'a'), 2, {0, 1 << 19}},
        RangeStartCase{"crs_only", std::string(1 << 20, '\r'), 2, {0, 1 << 19}},
        RangeStartCase{"lf_in_the_first_part_only",
                       with_lf_at(800000, 100),
                       4,
                       {0, 101 + 196 * kRecord, 101 + 391 * kRecord, 101 + 586 * kRecord}},
        RangeStartCase{"lf_just_before_a_cut",
                       with_lf_at(400000, 299999),
                       4,
                       {0, 98 * kRecord, 196 * kRecord, 300000}},
        RangeStartCase{
            "lf_on_a_cut", with_lf_at(400000, 300000), 4, {0, 98 * kRecord, 196 * kRecord, 300001}},
        RangeStartCase{"lf_late_in_a_part",
                       with_lf_at(400000, 399990),
                       4,
                       {0, 98 * kRecord, 196 * kRecord, 399991}},
        RangeStartCase{"lf_as_the_last_byte",
                       with_lf_at(400000, 399999),
                       4,
                       {0, 98 * kRecord, 196 * kRecord, 293 * kRecord}},
        // The line that the parts without an LF lie in begins after the part's last LF.
        RangeStartCase{"two_lfs_in_a_part",
                       with_lf_at(400000, 100500, 150000),
                       4,
                       {0, 100501, 150001 + 49 * kRecord, 150001 + 147 * kRecord}},
        RangeStartCase{"short_lines", std::string(40000, '\n'), 4, {0, 10000, 20000, 30000}},
        RangeStartCase{"parts_shorter_than_a_record", std::string(3000, 'a'), 4, {0, 1024, 2048}},
        RangeStartCase{"more_parts_than_bytes", "a\nb\nc", 40, {0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is one long line after a short one is cut at record starts of the long
// line, which are 1024 bytes apart from its start, so its ranges are counted side by
// side; they join as one pass: strings across the records' edges are not counted, and
// the run of string 1, which some records lack, and the values carry across the joints.
// Besides the count only the start searches read the file, each byte once at most.
TEST(RangeCounting, ALongLineIsCutAtRecordStartsAndJoinsAsOnePass) {
  std::string text = "start\n";
  for (int i = 0; text.size() < (1u << 20); ++i) {
    text += i % 200 < 100 ? "ERROR at x=" + std::to_string(i % 10) + "\r" : std::string(17, 'b');
  }
  const Options options{
      .patterns = {"ERROR", "x=1\r"}, .longest_run = true, .marker = "x=", .value_length = 2};
  const CountingFile file(text);
  CountResults results;
  ASSERT_EQ(count_in_ranges(file, request_for(options), results, 16, 4096), CountStatus::Counted);
  const CountResults whole = count_text(text, options);
  EXPECT_EQ(results.occurrences, whole.occurrences);
  EXPECT_EQ(results.max_run, whole.max_run);
  EXPECT_EQ(listed_values(results), listed_values(whole));
  EXPECT_EQ(results.value_count(), whole.value_count());
  EXPECT_LE(file.bytes_read.load(), 2 * text.size());
}

// A counter's memory, laid out at any address in the bytes BlockMemory::size gives: each
// region aligned, and all of them apart and inside those bytes; the read area placed in
// the block buffer as the block counter needs it.
TEST(CounterMemory, LaidOutWithinItsSizeAtAnyAlignment) {
  for (const bool with_lists : {false, true}) {
    CountRequest request;
    request.patterns.strings = {"x"};
    request.longest_run = with_lists;
    if (with_lists) request.values = ValueRequest{"ID=", 3};
    for (const std::size_t block_size : {std::size_t{1}, std::size_t{4096}, kDefaultBlockSize}) {
      const std::size_t size = BlockMemory::size(block_size, request);
      std::vector<char> storage(size + 64);
      for (std::size_t shift = 0; shift < 64; ++shift) {
        char* const bytes = storage.data() + shift;
        const BlockMemory memory = BlockMemory::lay_out(bytes, block_size, request);
        const std::size_t entries = block_size + 2 * 4096;  // a block and its carried tail
        struct Region {
          const void* at;
          std::size_t bytes;
        };
        std::vector<Region> regions = {
            {memory.block, BlockMemory::buffer_size(block_size)},
            {memory.scratch, sizeof(TileScratch)},
            {memory.record_area, kTileSlack + kMaxRecordLength + kTileSlack}};
        if (with_lists) {
          regions.push_back({memory.run_positions, entries * sizeof(std::uint32_t)});
          // The marker's matches are entered a tile at a time.
          const std::size_t tile_entries = std::min<std::size_t>(entries, 16 * 1024);
          regions.push_back({memory.marker_positions, tile_entries * sizeof(std::uint32_t)});
        } else {
          EXPECT_EQ(memory.run_positions, nullptr);
        }
        const char* end = bytes;
        for (const Region& region : regions) {
          const auto* at = static_cast<const char*>(region.at);
          ASSERT_NE(at, nullptr);
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 64, 0u) << shift;
          EXPECT_GE(at, end) << "regions overlap, shift " << shift;
          end = at + region.bytes;
        }
        EXPECT_LE(end, bytes + size) << "block " << block_size << ", shift " << shift;
        // Reads land on a page start, with the carry's room before and the scans' after.
        const char* const read_area = memory.read_area();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(read_area) % kPage, 0u) << shift;
        EXPECT_GE(read_area - memory.block, static_cast<std::ptrdiff_t>(kCarryRoom)) << shift;
        EXPECT_LE(read_area + block_size + kReadSlack,
                  memory.block + BlockMemory::buffer_size(block_size))
            << shift;
      }
    }
  }
}

// A file of several MiB on a few threads is cut into more ranges than threads, which the
// threads take in turn; the ranges still join in file order: the runs across their cuts,
// and the values, which first come late in the file.
TEST(RangeCounting, RangesTakenInTurnJoinAsOnePass) {
  std::string text;
  for (int line = 0; text.size() < (6u << 20); ++line) {
    text += line % 50000 < 30000 ? "ERROR " : "WARN ";
    text += line % 7 == 0 ? "user=u1 " : "ms=12 ";
    if (text.size() > (5u << 20)) text += numbered("ID=", line % 97 + 100);
    text += " :00:\n";
  }
  const Options options{.patterns = {"ERROR", "WARN", "user=u1", "ms=", ":00:"},
                        .longest_run = true,
                        .marker = "ID=",
                        .value_length = 3};
  const CountingFile file(text);
  CountResults results;
  ASSERT_EQ(count_in_ranges(file, request_for(options), results, 3), CountStatus::Counted);
  const CountResults whole = count_text(text, options);
  EXPECT_EQ(results.occurrences, whole.occurrences);
  EXPECT_EQ(results.max_run, whole.max_run);
  ASSERT_EQ(results.value_count(), whole.value_count());
  for (int slot = 0; slot < whole.values.used_slots(); ++slot) {
    EXPECT_EQ(std::memcmp(results.values.slots[slot].data(), whole.values.slots[slot].data(), 3), 0)
        << slot;
  }
  EXPECT_LE(file.bytes_read.load(), 2 * text.size());
}

// Memory that runs out while a range is counted (here a read that throws std::bad_alloc,
// as an allocation on the way would): the range is counted again, on the first thread
// once the others are done, then the whole file on one thread; only when even that runs
// out does the count throw, with the results left as they were. When every thread has
// stopped so, the ranges none of them took are counted on the first thread too.
class MemoryShortFile final : public RandomAccessSource {
 public:
  /// For `at`: the first reads, wherever they are, throw.
  static constexpr std::uint64_t kAnyRead = std::numeric_limits<std::uint64_t>::max();
  MemoryShortFile(std::string_view bytes, std::uint64_t at, int failures)
      : file_(bytes), at_(at), failures_(failures) {}
  std::int64_t size() const override { return file_.size(); }
  ReadResult read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override {
    const bool here = at_ == kAnyRead || (offset <= at_ && at_ < offset + capacity);
    if (here && failures_.fetch_sub(1) > 0) throw std::bad_alloc();
    return file_.read_at(offset, destination, capacity);
  }

 private:
  testing::MemoryFile file_;
  std::uint64_t at_;
  mutable std::atomic<int> failures_;
};

TEST(RangeCounting, ARangeOutOfMemoryIsCountedAgainAndOnlyOneThreadShortEndsTheCount) {
  std::string text;
  for (int line = 0; text.size() < (7u << 20); ++line) {
    text += line % 40000 < 25000 ? "ERROR " : "WARN ";
    text += numbered("ID=", line % 13 + 100) + "\n";
  }
  const Options options{
      .patterns = {"ERROR", "WARN"}, .longest_run = true, .marker = "ID=", .value_length = 3};
  const CountResults whole = count_text(text, options);
  // Once: the range again on the first thread. Twice: that fails too, and one thread
  // counts the file. A read that always throws: no thread can count it. Four times
  // anywhere: each of the 4 threads stops at its first range, leaving the rest untaken.
  const std::uint64_t start = 100, end = 5u << 20, anywhere = MemoryShortFile::kAnyRead;
  const int always = std::numeric_limits<int>::max();
  const std::pair<int, std::uint64_t> cases[] = {
      {1, start}, {1, end}, {2, start}, {2, end}, {4, anywhere}, {always, start}, {always, end}};
  for (const auto& [failures, at] : cases) {
    const MemoryShortFile file(text, at, failures);
    CountResults results;
    if (failures == always) {
      EXPECT_THROW(static_cast<void>(count_in_ranges(file, request_for(options), results, 4)),
                   std::bad_alloc);
      EXPECT_EQ(results.occurrences, CountResults{}.occurrences);
      EXPECT_EQ(results.value_count(), 0);
      continue;
    }
    ASSERT_EQ(count_in_ranges(file, request_for(options), results, 4), CountStatus::Counted)
        << failures << " at " << at;
    EXPECT_EQ(results.occurrences, whole.occurrences) << failures << " at " << at;
    EXPECT_EQ(results.max_run, whole.max_run) << failures << " at " << at;
    EXPECT_EQ(listed_values(results), listed_values(whole)) << failures << " at " << at;
  }
}

// Read faults. The input is a log in memory whose reads fail wherever they would take in
// the byte at `fault_at`, or which claims to be `claimed_size` bytes long while holding
// fewer: a file cut short while it is counted. Either must end the count as failed, in one
// pass as in ranges on threads; a fault that no pass reaches must not.
constexpr std::size_t kNoFault = std::numeric_limits<std::size_t>::max();

class FaultyInput final : public ByteSource, public RandomAccessSource {
 public:
  FaultyInput(std::string_view bytes, std::size_t fault_at, std::size_t claimed_size)
      : bytes_(bytes), fault_at_(fault_at), claimed_size_(claimed_size) {}
  ReadResult read(char* destination, std::size_t capacity) override {
    const ReadResult got = read_at(at_, destination, capacity);
    if (got) at_ += *got;
    return got;
  }
  std::int64_t size() const override { return static_cast<std::int64_t>(claimed_size_); }
  ReadResult read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(capacity, bytes_.size() - offset);
    if (fault_at_ >= offset && fault_at_ < offset + count) return std::nullopt;
    std::memcpy(destination, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t fault_at_;
  std::size_t claimed_size_;
  std::size_t at_ = 0;
};

/// 40,000 bytes of 40-byte lines: four ranges of 10,000 bytes each, on line starts.
std::string forty_thousand_bytes() {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += i % 3 == 0 ? "ERROR ID=A1 xxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
                       : "INFO  ID=B2 yyyyyyyyyyyyyyyyyyyyyyyyyyy\n";
  return text;
}

struct ReadFaultCase {
  const char* name;
  std::string text;
  std::size_t fault_at;
  std::size_t claimed_extra;  ///< bytes the input claims beyond those it holds
  std::size_t ranges;         ///< 0: one pass front to back, as a pipe is read
  CountStatus status;
};

void PrintTo(const ReadFaultCase& c, std::ostream* os) { *os << c.name; }

class ReadFaults : public ::testing::TestWithParam<ReadFaultCase> {};

TEST_P(ReadFaults, AFailedReadIsNeverTheEndOfTheInput) {
  const ReadFaultCase& c = GetParam();
  CountRequest request =
      request_for({.patterns = {"ERROR", "ID="}, .marker = "ID=", .value_length = 2});
  FaultyInput input(c.text, c.fault_at, c.text.size() + c.claimed_extra);
  CountResults results;
  const CountStatus status = c.ranges == 0
                                 ? count_stream(input, request, results, 1024)
                                 : count_in_ranges(input, request, results, c.ranges, 1024);
  ASSERT_EQ(status, c.status);
  if (status == CountStatus::Counted) {
    const CountResults whole =
        count_text(c.text, {.patterns = {"ERROR", "ID="}, .marker = "ID=", .value_length = 2});
    EXPECT_EQ(results.occurrences, whole.occurrences);
    EXPECT_EQ(results.max_run, whole.max_run);
    EXPECT_EQ(listed_values(results), listed_values(whole));
  }
}

const std::string kForty = forty_thousand_bytes();
const std::string kMarkThenFault = "ERROR ID=A1\n\x1a" + kForty;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFaults,
    ::testing::Values(
        ReadFaultCase{"clean_one_pass", kForty, kNoFault, 0, 0, CountStatus::Counted},
        ReadFaultCase{"clean_in_ranges", kForty, kNoFault, 0, 4, CountStatus::Counted},
        ReadFaultCase{"first_byte_one_pass", kForty, 0, 0, 0, CountStatus::ReadFailed},
        ReadFaultCase{"mid_file_one_pass", kForty, 25000, 0, 0, CountStatus::ReadFailed},
        ReadFaultCase{"last_byte_one_pass", kForty, 39999, 0, 0, CountStatus::ReadFailed},
        ReadFaultCase{"first_byte_one_range", kForty, 0, 0, 1, CountStatus::ReadFailed},
        ReadFaultCase{"first_range_of_four", kForty, 5000, 0, 4, CountStatus::ReadFailed},
        ReadFaultCase{"middle_range_of_four", kForty, 25000, 0, 4, CountStatus::ReadFailed},
        // The range before goes on over a part without LF; a fault there fails it all.
        ReadFaultCase{"part_without_lf", std::string(40000, 'E'), 25000, 0, 4,
                      CountStatus::ReadFailed},
        ReadFaultCase{"clean_without_lf", std::string(40000, 'E'), kNoFault, 0, 4,
                      CountStatus::Counted},
        ReadFaultCase{"last_byte_of_the_last_range", kForty, 39999, 0, 4, CountStatus::ReadFailed},
        ReadFaultCase{"cut_short_one_range", kForty, kNoFault, 1, 1, CountStatus::ReadFailed},
        ReadFaultCase{"cut_short_in_ranges", kForty, kNoFault, 7, 4, CountStatus::ReadFailed},
        // Claims 60,000 bytes: the last ranges begin where the input has already ended.
        ReadFaultCase{"cut_short_before_the_last_ranges", kForty, kNoFault, 20000, 4,
                      CountStatus::ReadFailed},
        // Nothing after the 0x1A end mark is read by one pass, so nothing there can fail.
        ReadFaultCase{"fault_after_the_end_mark_one_pass", kMarkThenFault, 30000, 0, 0,
                      CountStatus::Counted},
        ReadFaultCase{"fault_after_the_end_mark_in_ranges", kMarkThenFault, 30000, 0, 4,
                      CountStatus::Counted}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillstone
