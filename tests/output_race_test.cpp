// Another program appends numbered lines to the CSV while rows fail beside it, again and
// again: whatever the failed rows leave or take back, every line of the other program
// must still be in the file, whole and in order. Once through a sink that fails after a
// number of bytes, and once at a real file-size limit, each time with the cut-back of
// the row itself taking part, not only the checks before it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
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
using testing::FillingFileSink;

constexpr int kRuns = 4000;
// The other program stops by itself after this long, should the test not stop it.
constexpr auto kLongestAppending = std::chrono::seconds(20);

// A header row of the letters x, F, n, a, m, e and punctuation: no byte of it is one that
// the other program writes, so the other program's bytes can be picked out of the file.
const std::vector<std::string> kHeaderRun = {"-h", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"};
const std::string kRow = as_written("=\"Fname\",=\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\",\n");
const std::string kPartialRowLeft = as_written(std::string(kPartialRowLeftMessage.cp932));

std::string other_line(long number) {
  char line[32];
  std::snprintf(line, sizeof line, "L%07ld\n", number);
  return line;
}

bool is_other_programs_byte(char byte) {
  return byte == 'L' || byte == '\n' || (byte >= '0' && byte <= '9');
}

/// The other program's bytes as they stand in the file, in file order.
std::string other_programs_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string kept;
  for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it) {
    if (is_other_programs_byte(*it)) kept += *it;
  }
  return kept;
}

/// The other program, a child process: appends L0000001, L0000002, ... a line a write, by
/// opening the file, writing and closing as `echo >>` does, every eighth time four lines
/// through one open, until told to stop. It then reports how many lines it wrote.
class LineAppender {
 public:
  explicit LineAppender(const std::string& path) {
    int stop[2];
    int count[2];
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || ::pipe(stop) != 0 || ::pipe(count) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(stop[1]);
      ::close(count[0]);
      append_lines(path, stop[0], count[1]);
    }
    ::close(stop[0]);
    ::close(count[1]);
    stop_ = stop[1];
    count_ = count[0];
    // The runs begin only once its first line is in, so that they meet its lines on a
    // busy machine too, where it may be scheduled late.
    const auto give_up = std::chrono::steady_clock::now() + kLongestAppending;
    struct stat now {};
    while (::stat(path.c_str(), &now) == 0 && now.st_size == before.st_size &&
           std::chrono::steady_clock::now() < give_up) {
      const timespec pause{0, 1'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }

  /// Stops it; the number of lines it wrote, or -1 when it failed.
  long stop() {
    if (pid_ <= 0) return -1;
    ::close(stop_);
    long lines = -1;
    if (::read(count_, &lines, sizeof lines) != sizeof lines) lines = -1;
    ::close(count_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? lines : -1;
  }

 private:
  [[noreturn]] static void append_lines(const std::string& path, int stop, int count) {
    const auto give_up = std::chrono::steady_clock::now() + kLongestAppending;
    long lines = 0;
    for (long round = 0; std::chrono::steady_clock::now() < give_up; ++round) {
      pollfd stopped{stop, POLLIN, 0};
      if (::poll(&stopped, 1, 0) != 0) break;
      const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND);
      if (descriptor < 0) ::_exit(1);
      for (int i = round % 8 == 0 ? 4 : 1; i > 0; --i) {
        const std::string line = other_line(lines + 1);
        if (::write(descriptor, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
          ::_exit(1);
        }
        ++lines;
      }
      ::close(descriptor);
      // A pause now and then, as a program between two lines of its own has: a row that
      // fails then may find the file to itself.
      if (round % 2 == 1) {
        const timespec pause{0, 20'000};
        ::nanosleep(&pause, nullptr);
      }
    }
    if (::write(count, &lines, sizeof lines) != sizeof lines) ::_exit(1);
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int stop_ = -1;
  int count_ = -1;
};

/// What the failed runs did with their rows.
struct Outcomes {
  int taken_back = 0;  ///< part of the row reached the file and was cut away again
  int left = 0;        ///< part of the row stayed, and the run said so
  int not_begun = 0;   ///< no byte of the row reached the file
  int other = 0;       ///< any other status or message: a fault
};

/// One failed header run appended to `path` through `make_sink(descriptor)`. The open
/// file's position tells what became of the row: a cut puts it back at the cut, a row
/// never begun leaves it at 0, where an appending open starts it.
template <typename MakeSink>
void fail_one_row(const std::string& path, MakeSink make_sink, Outcomes& outcomes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND);
  if (descriptor < 0) {
    ++outcomes.other;
    return;
  }
  auto out = make_sink(descriptor);
  StringSink err;
  const std::vector<Argument> views(kHeaderRun.begin(), kHeaderRun.end());
  const int status = run(views, out, err);
  const std::string failed =
      testing::banner_bytes() + as_written(std::string(kCannotWriteMessage.cp932));
  if (status == 1 && err.bytes() == failed + kPartialRowLeft) {
    ++outcomes.left;
  } else if (status != 1 || err.bytes() != failed) {
    ++outcomes.other;
  } else if (::lseek(descriptor, 0, SEEK_CUR) == 0) {
    ++outcomes.not_begun;
  } else {
    ++outcomes.taken_back;
  }
  ::close(descriptor);
}

/// The file holds line 0, written before the runs, and the other program's `lines`.
void expect_every_line_kept(const std::string& path, long lines) {
  ASSERT_GT(lines, 0) << "the other program failed";
  std::string expected;
  for (long number = 0; number <= lines; ++number) expected += other_line(number);
  const std::string kept = other_programs_bytes(path);
  EXPECT_TRUE(kept == expected) << "of the other program's " << expected.size() << " bytes, "
                                << kept.size() << " are in the file, not all as written";
}

/// Some rows were cut back, so that the cut itself met the other program. Where no write
/// lease is granted (the work folder's file system), none can be, and only the lines kept
/// were checked: the test is then reported as skipped.
void expect_some_taken_back(const Outcomes& outcomes) {
  if (!testing::cut_backs_possible_here()) {
    EXPECT_EQ(outcomes.taken_back, 0);
    GTEST_SKIP() << "no write lease here: no row could be cut back";
  }
  EXPECT_GT(outcomes.taken_back, 0) << "no row was ever cut back beside the other program";
}

TEST(OutputRace, AnotherProgramsLinesOutliveRowsThatFailPartWay) {
  testing::ScopedWorkDir work;
  const std::string path = (work.path() / "counts.csv").string();
  work.write_file("counts.csv", other_line(0));
  LineAppender other(path);
  Outcomes outcomes;
  for (int i = 0; i < kRuns; ++i) {
    // 1 to all but the last byte of the row reach the file before it fails.
    const std::size_t room = 1 + static_cast<std::size_t>(i) % (kRow.size() - 1);
    fail_one_row(
        path, [room](int descriptor) { return FillingFileSink(descriptor, room); }, outcomes);
  }
  expect_every_line_kept(path, other.stop());
  EXPECT_EQ(outcomes.other, 0);
  EXPECT_EQ(outcomes.not_begun, 0);
  expect_some_taken_back(outcomes);
}

/// Counts of Outcomes, written by the child process that runs under the limit.
Outcomes fail_rows_under_a_size_limit(const std::string& path) {
  int report[2];
  if (::pipe(report) != 0) return Outcomes{.other = 1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    // As the program itself does: the limit is a failed write, not the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Outcomes outcomes;
    for (int i = 0; i < kRuns; ++i) {
      struct stat status {};
      if (::stat(path.c_str(), &status) != 0) ::_exit(1);
      // Room for 1 to all but the last byte of the row, unless the other program fills it.
      const rlim_t room = 1 + static_cast<rlim_t>(i) % (kRow.size() - 1);
      const rlimit limit{static_cast<rlim_t>(status.st_size) + room, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
      // Half the runs check the limit before the row, as the program does; the other half
      // write it regardless, so that it is the write that meets the limit.
      if (i % 2 == 0) {
        fail_one_row(
            path, [](int descriptor) { return DescriptorSink(descriptor); }, outcomes);
      } else {
        fail_one_row(
            path,
            [](int descriptor) { return FillingFileSink(descriptor, FillingFileSink::kNoLimit); },
            outcomes);
      }
    }
    const bool sent = ::write(report[1], &outcomes, sizeof outcomes) == sizeof outcomes;
    ::_exit(sent ? 0 : 1);
  }
  ::close(report[1]);
  Outcomes outcomes{.other = 1};
  if (::read(report[0], &outcomes, sizeof outcomes) != sizeof outcomes)
    outcomes = Outcomes{.other = 1};
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++outcomes.other;
  return outcomes;
}

TEST(OutputRace, AnotherProgramsLinesOutliveRowsAtAFileSizeLimit) {
  testing::ScopedWorkDir work;
  const std::string path = (work.path() / "counts.csv").string();
  work.write_file("counts.csv", other_line(0));
  LineAppender other(path);
  const Outcomes outcomes = fail_rows_under_a_size_limit(path);
  expect_every_line_kept(path, other.stop());
  EXPECT_EQ(outcomes.other, 0);
  EXPECT_GT(outcomes.not_begun, 0) << "no row was held back by the check before it";
  expect_some_taken_back(outcomes);
}

}  // namespace
}  // namespace quillstone
