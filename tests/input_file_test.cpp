// The input file as the threaded count reads it: its size, positioned reads, and a count
// in ranges over a real file that agrees with a single pass.
#include "count/input_file.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(file.read_at(3, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "3456");
  EXPECT_EQ(file.read_at(8, buffer, 8), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(file.read_at(10, buffer, 8), 0u);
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
  count_stream(memory, request, one_pass);

  const InputFile file = InputFile::open("big.log");
  ASSERT_TRUE(file.is_open());
  CountResults in_ranges;
  count_in_ranges(file, request, in_ranges, 6, 4096);

  EXPECT_EQ(in_ranges.occurrences, one_pass.occurrences);
  EXPECT_EQ(in_ranges.max_run, one_pass.max_run);
  EXPECT_EQ(in_ranges.value_count(), one_pass.value_count());
  for (int slot = 0; slot < ValueTable::kSlots; ++slot) {
    EXPECT_EQ(in_ranges.values.shown(slot), one_pass.values.shown(slot)) << "slot " << slot;
  }
}

TEST(RangesFor, OneRangeForSmallOrUnknownFilesOrOneCpu) {
  EXPECT_EQ(ranges_for(-1, 8), 1u);
  EXPECT_EQ(ranges_for(1 << 20, 8), 1u);
  EXPECT_EQ(ranges_for(std::int64_t{1} << 30, 1), 1u);
  EXPECT_EQ(ranges_for(std::int64_t{1} << 30, 8), 8u);
  EXPECT_EQ(ranges_for(9 << 20, 15), 4u);  // at least 2 MiB a range
}

}  // namespace
}  // namespace quillstone
