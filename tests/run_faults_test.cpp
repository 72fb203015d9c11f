// Whole runs in-process whose streams or input fail: the message each fault gives, the
// status, and what a regular output file holds afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/fixed_texts.h"
#include "cli/run.h"
#include "report/byte_sink.h"
#include "support/filling_file_sink.h"
#include "support/run_capture.h"
#include "support/temp_dir.h"
#include "support/write_lease.h"

namespace quillstone {
namespace {

using testing::as_written;
using testing::banner_bytes;
using testing::FillingFileSink;
using testing::kAppLog;
using testing::usage_bytes;

// Faults of the standard streams, and an input that cannot be read. A sink here takes at
// most `chunk` bytes a call (0: takes nothing) and fails once it holds `fail_after` bytes.
class ScriptedSink final : public ByteSink {
 public:
  // The largest size_t, used for both settings: as fail_after_ it is a size the held bytes do not
  // reach, and as chunk_ it leaves the std::min in write_some to the other two bounds.
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  ScriptedSink(std::size_t fail_after, std::size_t chunk)
      : fail_after_(fail_after), chunk_(chunk) {}
  const std::string& bytes() const { return bytes_; }

 private:
  // Answers the caller in three ways: nullopt for a failed write, a count smaller than asked for a
  // short write, and 0 for a sink that takes nothing but reports no error. The test of the size
  // has to come first, because it keeps the subtraction below it from wrapping round.
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    if (bytes_.size() >= fail_after_) return std::nullopt;
    // With fail_after_ 10 and chunk_ 3, a long row goes in as 3, 3, 3 and then 1 byte, and the
    // call after that gets nullopt. With chunk_ 0 the result is 0 at each call, so bytes_ stays
    // empty.
    const std::size_t taken = std::min({bytes.size(), chunk_, fail_after_ - bytes_.size()});
    bytes_.append(bytes.substr(0, taken));
    return taken;
  }
  std::size_t fail_after_;
  std::size_t chunk_;
  std::string bytes_;
};

// The defaults describe a sink that takes everything, so a case names just the setting it changes,
// and {} is a healthy stream. Designated initialisers must keep the order of the fields here.
struct SinkScript {
  std::size_t fail_after = ScriptedSink::kNever;
  std::size_t chunk = ScriptedSink::kNever;
};

// The cases below fill this by position, so a new or moved field means changing each of them.
struct FaultCase {
  const char* name;
  std::vector<std::string> arguments;
  SinkScript out;
  SinkScript err;
  std::string out_bytes;         ///< exactly as written
  std::string err_after_banner;  ///< exactly as written; not looked at when err fails
  int status;
};

// GoogleTest finds this by the type's namespace and prints the case's name in place of a dump of
// the object's bytes. It must stay in the same namespace as FaultCase.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StreamFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StreamFaults, FaultsGiveTheirMessageAndStatus) {
  const FaultCase& c = GetParam();
  testing::ScopedWorkDir work;
  // The runs name app.log by a relative path, so it has to be in the work folder before run is
  // called.
  work.write_file("app.log", kAppLog);
  const std::vector<Argument> views(c.arguments.begin(), c.arguments.end());
  ScriptedSink out(c.out.fail_after, c.out.chunk);
  ScriptedSink err(c.err.fail_after, c.err.chunk);
  EXPECT_EQ(run(views, out, err), c.status);
  EXPECT_EQ(out.bytes(), c.out_bytes);
  // Short writes on standard error are still compared in full, since a chunk of 1 or 3 must lose
  // nothing. A sink that fails or takes nothing holds only what got in before, so such cases are
  // judged by the status and standard output alone.
  if (c.err.fail_after == ScriptedSink::kNever && c.err.chunk != 0) {
    EXPECT_EQ(err.bytes(), banner_bytes() + c.err_after_banner);
  }
}

const std::vector<std::string> kDataRun = {"-fapp.log", "-c", "ERROR", "WARN"};
// What kDataRun gives for the text of kAppLog. The numbers hang on that text and on the words
// searched for, so a change to either has to be carried over here and to kRowInFile.
const std::string kDataRow = as_written("=\"app.log\",2,3,1,\n");
const std::string kCannotWrite = as_written(std::string(kCannotWriteMessage.cp932));
const std::string kCannotRead = as_written(std::string(kCannotReadMessage.cp932));

// The status follows standard output: a lost standard error beside a whole row still gives 0,
// while a row cut short gives 1 even if nobody can be told. A sink that returns 0 must count as
// failed too, or the run would try again for ever. The usage run shows that its line end goes to
// standard output while the usage text goes to standard error.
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

/// How the shell opened standard output: > , >> , or 1<> (at its start, not truncated).
enum class Opened { Truncated, Appended, AtItsStart };

/// What another program does with the same file while the row is written.
enum class Other {
  // The one value with which a row may be cut back; with each of the others, whatever part of the
  // row reached the file must stay.
  Nothing,
  AppendsMeanwhile,   ///< has it open and appends a line just before the failure
  AppendedAndClosed,  ///< appends a line just before the failure and closes it again
  HoldsItOpenToRead,  ///< only has it open, for reading
};

struct FileFaultCase {
  const char* name;
  Opened opened;
  std::string before;  ///< the file before the run
  std::size_t room;    ///< bytes of the row the file takes before it fails
  bool err_too;        ///< standard error goes to the same open file (2>&1)
  Other other;
  std::string after;  ///< the file after the run, exactly
  bool partial_left;  ///< standard error says that part of the row stays
};

void PrintTo(const FileFaultCase& c, std::ostream* os) { *os << c.name; }

// Reads in binary so that line ends are compared as they stand. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int open_as(const std::string& path, Opened opened) {
  // AtItsStart adds no flag: the position begins at 0 and the row overwrites older bytes in place,
  // leaving those behind it.
  const int how = opened == Opened::Truncated ? O_TRUNC : opened == Opened::Appended ? O_APPEND : 0;
  return ::open(path.c_str(), O_WRONLY | O_CREAT | how, 0644);
}

void append_line(int descriptor) {
  // This may run from the sink's callback in the middle of a run, so a failure is recorded and the
  // run goes on. A descriptor of -1 from a failed open also ends here, as a failed write.
  if (::write(descriptor, "other\n", 6) != 6) ADD_FAILURE() << "the other program's line";
}

/// The other program's part: its open file (or -1) and what it does before the failure.
struct OtherProgram {
  int descriptor = -1;
  // Stays empty when the other program does nothing at the moment of failure.
  std::function<void()> at_failure;
};

// Called before the run, so a descriptor opened here is held for the whole of it, and the caller
// must close it afterwards. AppendedAndClosed leaves the descriptor at -1 and opens the file only
// inside the callback: by the time the run deals with its failed row, nobody else has the file
// open, and only its grown size gives the other line away.
OtherProgram other_program(Other other, const std::string& path) {
  OtherProgram program;
  switch (other) {
    case Other::Nothing:
      break;
    case Other::AppendsMeanwhile:
      program.descriptor = open_as(path, Opened::Appended);
      // Captures the number itself, since the local program object is gone by the time the
      // callback runs.
      program.at_failure = [descriptor = program.descriptor] { append_line(descriptor); };
      break;
    case Other::AppendedAndClosed:
      // The path is copied into the callback: the caller passes a literal, and the temporary
      // string made from it ends with that statement, before the run starts.
      program.at_failure = [path] {
        const int descriptor = open_as(path, Opened::Appended);
        append_line(descriptor);
        ::close(descriptor);
      };
      break;
    case Other::HoldsItOpenToRead:
      // Having the file open for reading is enough to matter, because the kernel grants a write
      // lease only while no one else has the file open.
      program.descriptor = ::open(path.c_str(), O_RDONLY);
      break;
  }
  return program;
}

class OutputFile : public ::testing::TestWithParam<FileFaultCase> {};

const std::string kHeaderRow = as_written("=\"Fname\",=\"ERROR\",=\"WARN\",\n");
const std::string kRowInFile = as_written("=\"app.log\",2,3,1,\n");
// Ten bytes, to match the room of 10 in the cases below; the two must change together.
const std::string kStartOfRow = kRowInFile.substr(0, 10);
// Longer than the ten bytes written over it, so the case opened at its start can show that the
// digits are replaced and the letters from "a" on remain.
const std::string kOlderBytes = "0123456789abcdefghijklmnopqrstuvwxyz\n";
const std::string kFailedRun = banner_bytes() + as_written(std::string(kCannotWriteMessage.cp932));
const std::string kPartialRowLeft = as_written(std::string(kPartialRowLeftMessage.cp932));

TEST_P(OutputFile, RowThatFailsIsTakenBackWhenTheFileWasWrittenAtItsEnd) {
  const FileFaultCase& c = GetParam();
  testing::ScopedWorkDir work;
  // A cut is expected only if part of the row got in, nobody else touches the file and it was
  // written at its end. Just those cases need a write lease; the rest expect the same result on
  // any file system and so are not skipped.
  const bool cut_due = c.room > 0 && c.other == Other::Nothing && c.opened != Opened::AtItsStart;
  if (cut_due && !testing::cut_backs_possible_here()) GTEST_SKIP() << "no write lease here";
  work.write_file("app.log", kAppLog);
  work.write_file("counts.csv", c.before);
  // The file is filled first and opened second, so that Truncated really has older bytes to throw
  // away. The other program opens it after that and meets it already truncated.
  const int descriptor = open_as("counts.csv", c.opened);
  ASSERT_GE(descriptor, 0);
  const OtherProgram other = other_program(c.other, "counts.csv");
  FillingFileSink out(descriptor, c.room, other.at_failure);
  DescriptorSink err_into_file(descriptor);
  StringSink err;
  const std::vector<Argument> views(kDataRun.begin(), kDataRun.end());
  // Each case gives less room than the row needs, so the status is 1 throughout. The cast gives
  // both branches the common type ByteSink&. With err_too both sinks write through one descriptor
  // and share its position, as 2>&1 does.
  EXPECT_EQ(run(views, out, c.err_too ? static_cast<ByteSink&>(err_into_file) : err), 1);
  ::close(descriptor);
  if (other.descriptor >= 0) ::close(other.descriptor);
  EXPECT_EQ(file_bytes("counts.csv"), c.after);
  // With err_too the messages went into the file and were compared there as part of c.after.
  if (!c.err_too) {
    EXPECT_EQ(err.bytes(), kFailedRun + (c.partial_left ? kPartialRowLeft : ""));
  }
}

// Where standard error shares the file, the banner is in before the row starts, so the cut must go
// back to the end of the banner and not to the size at opening: banner, ten bytes, cut, message
// leaves exactly kFailedRun. A row written at the file's start stays without the partial-row
// message, and so does a run of which no byte was taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFile,
    ::testing::Values(
        FileFaultCase{"truncated_file_left_empty", Opened::Truncated, kOlderBytes, 10, false,
                      Other::Nothing, "", false},
        FileFaultCase{"appended_file_keeps_its_rows", Opened::Appended, kHeaderRow, 10, false,
                      Other::Nothing, kHeaderRow, false},
        FileFaultCase{"all_but_the_line_end", Opened::Appended, kHeaderRow, kRowInFile.size() - 1,
                      false, Other::Nothing, kHeaderRow, false},
        FileFaultCase{"nothing_taken", Opened::Appended, kHeaderRow, 0, false, Other::Nothing,
                      kHeaderRow, false},
        FileFaultCase{"message_follows_the_cut", Opened::Truncated, "", 10, true, Other::Nothing,
                      kFailedRun, false},
        FileFaultCase{"message_follows_the_cut_when_appended", Opened::Appended, kHeaderRow, 10,
                      true, Other::Nothing, kHeaderRow + kFailedRun, false},
        FileFaultCase{"file_written_at_its_start_is_left", Opened::AtItsStart, kOlderBytes, 10,
                      false, Other::Nothing, kStartOfRow + kOlderBytes.substr(10), false},
        FileFaultCase{"another_writer_meanwhile_is_left", Opened::Appended, kHeaderRow, 10, false,
                      Other::AppendsMeanwhile, kHeaderRow + kStartOfRow + "other\n", true},
        FileFaultCase{"another_writer_gone_again_is_left", Opened::Appended, kHeaderRow, 10, false,
                      Other::AppendedAndClosed, kHeaderRow + kStartOfRow + "other\n", true},
        FileFaultCase{"another_reader_keeps_the_part", Opened::Appended, kHeaderRow, 10, false,
                      Other::HoldsItOpenToRead, kHeaderRow + kStartOfRow, true},
        FileFaultCase{"another_reader_of_a_truncated_file", Opened::Truncated, kOlderBytes, 10,
                      false, Other::HoldsItOpenToRead, kStartOfRow, true},
        FileFaultCase{"another_reader_and_nothing_taken", Opened::Appended, kHeaderRow, 0, false,
                      Other::HoldsItOpenToRead, kHeaderRow, false},
        FileFaultCase{"message_follows_the_kept_part", Opened::Appended, kHeaderRow, 10, true,
                      Other::HoldsItOpenToRead,
                      kHeaderRow + banner_bytes() + kStartOfRow +
                          as_written(std::string(kCannotWriteMessage.cp932)) + kPartialRowLeft,
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, NextAppendedRowStartsOnALineOfItsOwn) {
  testing::ScopedWorkDir work;
  if (!testing::cut_backs_possible_here()) GTEST_SKIP() << "no write lease here";
  work.write_file("app.log", kAppLog);
  work.write_file("counts.csv", kHeaderRow);
  const std::vector<Argument> views(kDataRun.begin(), kDataRun.end());
  // Two runs, each with an open of its own, as two commands with >> would be. The first fails
  // after 7 bytes and the second has room. Were those 7 bytes left, the second row would continue
  // their line, and the file would not be the header and one row.
  for (const std::size_t room : {std::size_t{7}, FillingFileSink::kNoLimit}) {
    const int descriptor = open_as("counts.csv", Opened::Appended);
    ASSERT_GE(descriptor, 0);
    FillingFileSink out(descriptor, room);
    StringSink err;
    EXPECT_EQ(run(views, out, err), room == FillingFileSink::kNoLimit ? 0 : 1);
    ::close(descriptor);
  }
  EXPECT_EQ(file_bytes("counts.csv"), kHeaderRow + kRowInFile);
}

// A run that cannot have the memory for its own command line still says so, without any
// buffer: the banner, the read-failure message, the line end, status 1; and where even
// the line end cannot be written, that message too.
TEST(MemoryFaults, RunWithoutMemoryReportsAsAFailedRead) {
  // The first pass has a working standard output, the second one that fails at once. The status is
  // 1 in both, as the missing memory alone already makes the run fail.
  for (const std::size_t room : {ScriptedSink::kNever, std::size_t{0}}) {
    ScriptedSink out(room, ScriptedSink::kNever);
    ScriptedSink err(ScriptedSink::kNever, 3);  // a few bytes a call
    EXPECT_EQ(run_without_memory(out, err), 1);
    EXPECT_EQ(out.bytes(), room == 0 ? "" : "\r\n");
    EXPECT_EQ(err.bytes(), banner_bytes() + kCannotRead + (room == 0 ? kCannotWrite : ""));
  }
}

#ifdef __linux__
// A file of another owner: the kernel gives no lease on it, so the part of the row stays.
// Run as root, a child process takes the user id 65534 and writes a root's file that
// anyone may write; elsewhere there is no other owner's file to be had.
TEST(OutputFile, FileOfAnotherOwnerKeepsThePart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to write as another user";
  testing::ScopedWorkDir work;
  work.write_file("app.log", kAppLog);
  work.write_file("counts.csv", kHeaderRow);
  // Set by chmod, because the umask may have taken the write permission for others away when the
  // file was made.
  ASSERT_EQ(::chmod("counts.csv", 0666), 0);
  ::fflush(nullptr);
  // The child leaves by _exit on every path, so it never returns into GoogleTest's own run. A
  // failed expectation there would not reach the parent, which is why the child reports by exit
  // code.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group. Giving up root also drops the capability that would let it take a lease on another
    // owner's file.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int descriptor = open_as("counts.csv", Opened::Appended);
    if (descriptor < 0) ::_exit(3);
    FillingFileSink out(descriptor, 10);
    StringSink err;
    const std::vector<Argument> views(kDataRun.begin(), kDataRun.end());
    const bool as_said = run(views, out, err) == 1 && err.bytes() == kFailedRun + kPartialRowLeft;
    ::_exit(as_said ? 0 : 4);
  }
  // Does not read as a normal exit, so a wait that fills in nothing cannot pass for success. The
  // message below prints the raw wait status, in which exit code 4 shows as 1024.
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(file_bytes("counts.csv"), kHeaderRow + kStartOfRow);
}

// The kernel fails every read of this file at its start.
const std::vector<std::string> kUnreadable = {"-f/proc/self/mem", "-c", "ERROR"};
// The name cell and the line end are written although the read fails; only the counts are missing
// between them.
const std::string kNameCellAlone = as_written("=\"/proc/self/mem\",\n");

// A failed read gives status 1 even when standard error is gone. When both streams of trouble
// meet, the read message comes before the write message. The header run names the same file and
// still ends with 0, since it takes only the name words from its arguments.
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
