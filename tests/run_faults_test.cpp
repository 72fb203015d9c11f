// Whole runs in-process whose streams or input fail: the message each fault gives, the
// status, and what a regular output file holds afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/fixed_texts.h"
#include "cli/run.h"
#include "report/byte_sink.h"
#include "support/run_capture.h"
#include "support/temp_dir.h"

namespace quillstone {
namespace {

using testing::as_written;
using testing::banner_bytes;
using testing::kAppLog;
using testing::usage_bytes;

// Faults of the standard streams, and an input that cannot be read. A sink here takes at
// most `chunk` bytes a call (0: takes nothing) and fails once it holds `fail_after` bytes.
class ScriptedSink final : public ByteSink {
 public:
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  ScriptedSink(std::size_t fail_after, std::size_t chunk)
      : fail_after_(fail_after), chunk_(chunk) {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    if (bytes_.size() >= fail_after_) return std::nullopt;
    const std::size_t taken = std::min({bytes.size(), chunk_, fail_after_ - bytes_.size()});
    bytes_.append(bytes.substr(0, taken));
    return taken;
  }
  std::size_t fail_after_;
  std::size_t chunk_;
  std::string bytes_;
};

struct SinkScript {
  std::size_t fail_after = ScriptedSink::kNever;
  std::size_t chunk = ScriptedSink::kNever;
};

struct FaultCase {
  const char* name;
  std::vector<std::string> arguments;
  SinkScript out;
  SinkScript err;
  std::string out_bytes;         ///< exactly as written
  std::string err_after_banner;  ///< exactly as written; not looked at when err fails
  int status;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StreamFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StreamFaults, FaultsGiveTheirMessageAndStatus) {
  const FaultCase& c = GetParam();
  testing::ScopedWorkDir work;
  work.write_file("app.log", kAppLog);
  const std::vector<Argument> views(c.arguments.begin(), c.arguments.end());
  ScriptedSink out(c.out.fail_after, c.out.chunk);
  ScriptedSink err(c.err.fail_after, c.err.chunk);
  EXPECT_EQ(run(views, out, err), c.status);
  EXPECT_EQ(out.bytes(), c.out_bytes);
  if (c.err.fail_after == ScriptedSink::kNever && c.err.chunk != 0) {
    EXPECT_EQ(err.bytes(), banner_bytes() + c.err_after_banner);
  }
}

const std::vector<std::string> kDataRun = {"-fapp.log", "-c", "ERROR", "WARN"};
const std::string kDataRow = as_written("=\"app.log\",2,3,1,\n");
const std::string kCannotWrite = as_written(std::string(kCannotWriteMessage.cp932));
const std::string kCannotRead = as_written(std::string(kCannotReadMessage.cp932));

INSTANTIATE_TEST_SUITE_P(
    Output, StreamFaults,
    ::testing::Values(
        FaultCase{"short_writes_arrive_whole", kDataRun, {.chunk = 3}, {}, kDataRow, "", 0},
        FaultCase{
            "byte_by_byte_on_both_streams", kDataRun, {.chunk = 1}, {.chunk = 1}, kDataRow, "", 0},
        FaultCase{"out_fails_at_once", kDataRun, {.fail_after = 0}, {}, "", kCannotWrite, 1},
        FaultCase{"out_fills_mid_row",
                  kDataRun,
                  {.fail_after = 10},
                  {},
                  kDataRow.substr(0, 10),
                  kCannotWrite,
                  1},
        FaultCase{"out_takes_all_but_the_last_lf",
                  kDataRun,
                  {.fail_after = kDataRow.size() - 1},
                  {},
                  kDataRow.substr(0, kDataRow.size() - 1),
                  kCannotWrite,
                  1},
        FaultCase{"out_takes_nothing", kDataRun, {.chunk = 0}, {}, "", kCannotWrite, 1},
        FaultCase{"usage_run_whose_line_end_is_lost",
                  {},
                  {.fail_after = 0},
                  {},
                  "",
                  usage_bytes() + kCannotWrite,
                  1},
        FaultCase{
            "err_fails_at_once_row_still_whole", kDataRun, {}, {.fail_after = 0}, kDataRow, "", 0},
        FaultCase{"err_fails_mid_banner", kDataRun, {}, {.fail_after = 5}, kDataRow, "", 0},
        FaultCase{"err_fails_while_out_fails",
                  kDataRun,
                  {.fail_after = 0},
                  {.fail_after = 0},
                  "",
                  "",
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// A row that fails part-way into a real file. The sink writes the file through the
// program's own descriptor sink and fails once the file has taken `room` bytes of the
// row, as a disk that fills up does; with `other_writer` open, a line of another program
// lands in the file just before the failure.
class FillingFileSink final : public ByteSink {
 public:
  FillingFileSink(int descriptor, std::size_t room, int other_writer)
      : file_(descriptor), room_(room), other_writer_(other_writer) {}
  void take_back() override { file_.take_back(); }

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    if (room_ == 0) {
      if (other_writer_ >= 0 && ::write(other_writer_, "other\n", 6) != 6) ADD_FAILURE();
      return std::nullopt;
    }
    const std::size_t taken = std::min(bytes.size(), room_);
    if (!file_.write(bytes.substr(0, taken))) return std::nullopt;
    room_ -= taken;
    return taken;
  }
  DescriptorSink file_;
  std::size_t room_;
  int other_writer_;
};

/// How the shell opened standard output: > , >> , or 1<> (at its start, not truncated).
enum class Opened { Truncated, Appended, AtItsStart };

struct FileFaultCase {
  const char* name;
  Opened opened;
  std::string before;  ///< the file before the run
  std::size_t room;    ///< bytes of the row the file takes before it fails
  bool err_too;        ///< standard error goes to the same open file (2>&1)
  bool other_writer;   ///< another program appends to the file meanwhile
  std::string after;   ///< the file after the run, exactly
};

void PrintTo(const FileFaultCase& c, std::ostream* os) { *os << c.name; }

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int open_as(const std::string& path, Opened opened) {
  const int how = opened == Opened::Truncated ? O_TRUNC : opened == Opened::Appended ? O_APPEND : 0;
  return ::open(path.c_str(), O_WRONLY | O_CREAT | how, 0644);
}

class OutputFile : public ::testing::TestWithParam<FileFaultCase> {};

const std::string kHeaderRow = as_written("=\"Fname\",=\"ERROR\",=\"WARN\",\n");
const std::string kRowInFile = as_written("=\"app.log\",2,3,1,\n");
const std::string kStartOfRow = kRowInFile.substr(0, 10);
const std::string kOlderBytes = "0123456789abcdefghijklmnopqrstuvwxyz\n";
const std::string kFailedRun = banner_bytes() + as_written(std::string(kCannotWriteMessage.cp932));

TEST_P(OutputFile, RowThatFailsIsTakenBackWhenTheFileWasWrittenAtItsEnd) {
  const FileFaultCase& c = GetParam();
  testing::ScopedWorkDir work;
  work.write_file("app.log", kAppLog);
  work.write_file("counts.csv", c.before);
  const int descriptor = open_as("counts.csv", c.opened);
  const int other = c.other_writer ? open_as("counts.csv", Opened::Appended) : -1;
  ASSERT_GE(descriptor, 0);
  FillingFileSink out(descriptor, c.room, other);
  DescriptorSink err_into_file(descriptor);
  StringSink err;
  const std::vector<Argument> views(kDataRun.begin(), kDataRun.end());
  EXPECT_EQ(run(views, out, c.err_too ? static_cast<ByteSink&>(err_into_file) : err), 1);
  ::close(descriptor);
  if (other >= 0) ::close(other);
  EXPECT_EQ(file_bytes("counts.csv"), c.after);
  if (!c.err_too) {
    EXPECT_EQ(err.bytes(), kFailedRun);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFile,
    ::testing::Values(
        FileFaultCase{"truncated_file_left_empty", Opened::Truncated, kOlderBytes, 10, false, false,
                      ""},
        FileFaultCase{"appended_file_keeps_its_rows", Opened::Appended, kHeaderRow, 10, false,
                      false, kHeaderRow},
        FileFaultCase{"all_but_the_line_end", Opened::Appended, kHeaderRow, kRowInFile.size() - 1,
                      false, false, kHeaderRow},
        FileFaultCase{"nothing_taken", Opened::Appended, kHeaderRow, 0, false, false, kHeaderRow},
        FileFaultCase{"message_follows_the_cut", Opened::Truncated, "", 10, true, false,
                      kFailedRun},
        FileFaultCase{"message_follows_the_cut_when_appended", Opened::Appended, kHeaderRow, 10,
                      true, false, kHeaderRow + kFailedRun},
        FileFaultCase{"file_written_at_its_start_is_left", Opened::AtItsStart, kOlderBytes, 10,
                      false, false, kStartOfRow + kOlderBytes.substr(10)},
        FileFaultCase{"another_writer_meanwhile_is_left", Opened::Appended, kHeaderRow, 10, false,
                      true, kHeaderRow + kStartOfRow + "other\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, NextAppendedRowStartsOnALineOfItsOwn) {
  testing::ScopedWorkDir work;
  work.write_file("app.log", kAppLog);
  work.write_file("counts.csv", kHeaderRow);
  const std::vector<Argument> views(kDataRun.begin(), kDataRun.end());
  for (const std::size_t room : {std::size_t{7}, ScriptedSink::kNever}) {
    const int descriptor = open_as("counts.csv", Opened::Appended);
    ASSERT_GE(descriptor, 0);
    FillingFileSink out(descriptor, room, -1);
    StringSink err;
    EXPECT_EQ(run(views, out, err), room == ScriptedSink::kNever ? 0 : 1);
    ::close(descriptor);
  }
  EXPECT_EQ(file_bytes("counts.csv"), kHeaderRow + kRowInFile);
}

#ifdef __linux__
// The kernel fails every read of this file at its start.
const std::vector<std::string> kUnreadable = {"-f/proc/self/mem", "-c", "ERROR"};
const std::string kNameCellAlone = as_written("=\"/proc/self/mem\",\n");

INSTANTIATE_TEST_SUITE_P(Input, StreamFaults,
                         ::testing::Values(FaultCase{"read_failure_leaves_the_name_cell_alone",
                                                     kUnreadable,
                                                     {},
                                                     {},
                                                     kNameCellAlone,
                                                     kCannotRead,
                                                     1},
                                           FaultCase{"read_failure_with_err_gone",
                                                     kUnreadable,
                                                     {},
                                                     {.fail_after = 0},
                                                     kNameCellAlone,
                                                     "",
                                                     1},
                                           FaultCase{"read_and_write_failures_both_said",
                                                     kUnreadable,
                                                     {.fail_after = 0},
                                                     {},
                                                     "",
                                                     kCannotRead + kCannotWrite,
                                                     1},
                                           FaultCase{"header_run_does_not_read_it",
                                                     {"-f/proc/self/mem", "-h", "ERROR"},
                                                     {},
                                                     {},
                                                     as_written("=\"Fname\",=\"ERROR\",\n"),
                                                     "",
                                                     0}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace quillstone
