// The input file as the threaded count reads it: its size, positioned reads, and a count
// in ranges over a real file that agrees with a single pass.
#include "io/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "count/count_file.h"
#include "count/range_counter.h"
#include "support/memory_source.h"
#include "support/temp_dir.h"

namespace quillstone {
namespace {

std::string sample_log() {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += (i % 7 == 0 ? "ERROR" : "INFO") + std::string(" ID=") + char('A' + i % 40 % 26) +
            std::to_string(i % 40) + (i % 3 == 0 ? "\r\n" : "\n");
  }
  return text;
}

TEST(InputFile, ReportsSizeAndReadsAtOffsets) {
  testing::ScopedWorkDir work;
  work.write_file("data.log", "0123456789");
  const InputFile file = InputFile::open("data.log");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.size(), 10);
  char buffer[8] = {};
  EXPECT_EQ(file.read_at(3, buffer, 4), ReadResult(4));
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(file.read_at(8, buffer, 8), ReadResult(2));
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file.read_at(10, buffer, 8), ReadResult(0));
}

TEST(InputFile, RangesOverARealFileCountAsOnePass) {
  testing::ScopedWorkDir work;
  const std::string text = sample_log();
  work.write_file("big.log", text);
  CountRequest request;
  request.patterns.strings = {"ERROR", "ID=A", "\n"};
  request.longest_run = true;
  request.values = ValueRequest{"ID=", 3};

  CountResults one_pass;
  testing::MemorySource memory(text);
  ASSERT_EQ(count_stream(memory, request, one_pass), CountStatus::Counted);

  const InputFile file = InputFile::open("big.log");
  ASSERT_TRUE(file.is_open());
  CountResults in_ranges;
  ASSERT_EQ(count_in_ranges(file, request, in_ranges, 6, 4096), CountStatus::Counted);

  EXPECT_EQ(in_ranges.occurrences, one_pass.occurrences);
  EXPECT_EQ(in_ranges.max_run, one_pass.max_run);
  EXPECT_EQ(in_ranges.value_count(), one_pass.value_count());
  for (int slot = 0; slot < ValueTable::kSlots; ++slot) {
    EXPECT_EQ(in_ranges.values.shown(slot), one_pass.values.shown(slot)) << "slot " << slot;
  }
}

// A log still being written, or cut short, while it is counted: it was opened at one size
// and holds another by the time it is read.
struct ChangedFileCase {
  const char* name;
  std::size_t cut;       ///< bytes cut from the end of the log after it was opened
  std::string appended;  ///< bytes written to the log after it was opened
  std::size_t ranges;
  CountStatus status;
};

void PrintTo(const ChangedFileCase& c, std::ostream* os) { *os << c.name; }

class ChangedFile : public ::testing::TestWithParam<ChangedFileCase> {};

TEST_P(ChangedFile, CountsTheSizeAtOpeningOrFails) {
  const ChangedFileCase& c = GetParam();
  testing::ScopedWorkDir work;
  const std::string text = sample_log();
  work.write_file("live.log", text);
  CountRequest request;
  request.patterns.strings = {"ERROR", "ID="};
  request.longest_run = true;

  InputFile file = InputFile::open("live.log");
  ASSERT_TRUE(file.is_open());
  std::filesystem::resize_file("live.log", text.size() - c.cut);
  std::ofstream("live.log", std::ios::binary | std::ios::app) << c.appended;

  CountResults results;
  const CountStatus status = c.ranges == 1
                                 ? count_file(file, request, results)
                                 : count_in_ranges(file, request, results, c.ranges, 4096);
  ASSERT_EQ(status, c.status);
  if (status == CountStatus::Counted) {
    CountResults as_opened;
    testing::MemorySource memory(text);
    ASSERT_EQ(count_stream(memory, request, as_opened), CountStatus::Counted);
    EXPECT_EQ(results.occurrences, as_opened.occurrences);
    EXPECT_EQ(results.max_run, as_opened.max_run);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedFile,
    ::testing::Values(
        ChangedFileCase{"grown_one_thread", 0, "ERROR\nERROR\n", 1, CountStatus::Counted},
        ChangedFileCase{"grown_in_ranges", 0, "ERROR\nERROR\n", 6, CountStatus::Counted},
        ChangedFileCase{"cut_short_one_thread", 200000, "", 1, CountStatus::ReadFailed},
        ChangedFileCase{"cut_short_in_ranges", 200000, "", 6, CountStatus::ReadFailed},
        ChangedFileCase{"cut_by_a_byte_one_thread", 1, "", 1, CountStatus::ReadFailed},
        ChangedFileCase{"cut_by_a_byte_in_ranges", 1, "", 6, CountStatus::ReadFailed}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef __linux__
// A kernel file that reports no size yet has bytes is read to its end; this one fails at
// once, and that must not look like an empty file.
TEST(InputFile, KernelFileWithoutSizeIsReadAndItsFaultSeen) {
  InputFile mem = InputFile::open("/proc/self/mem");
  ASSERT_TRUE(mem.is_open());
  CountRequest request;
  request.patterns.strings = {"x", "y"};
  CountResults results;
  EXPECT_EQ(count_file(mem, request, results), CountStatus::ReadFailed);

  InputFile status = InputFile::open("/proc/self/status");
  ASSERT_TRUE(status.is_open());
  request.patterns.strings = {"Pid:"};
  ASSERT_EQ(count_file(status, request, results), CountStatus::Counted);
  EXPECT_GE(results.occurrences[0], 1);
}
#endif

TEST(RangesFor, OneRangeForSmallOrUnknownFilesOrOneCpu) {
  EXPECT_EQ(ranges_for(-1, 8), 1u);
  EXPECT_EQ(ranges_for(1 << 20, 8), 1u);
  EXPECT_EQ(ranges_for(std::int64_t{1} << 30, 1), 1u);
  EXPECT_EQ(ranges_for(std::int64_t{1} << 30, 8), 8u);
  EXPECT_EQ(ranges_for(9 << 20, 15), 4u);  // at least 2 MiB a range
}

}  // namespace
}  // namespace quillstone
