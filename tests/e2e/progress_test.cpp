// The progress line against the real executable: shown on a terminal during a count that
// lasts over a second, and erased so that the terminal ends as it would without it; never
// written when standard error is redirected.
//   progress_test QUILLSTONE
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/progress_line.h"
#include "support/run_capture.h"

namespace {

std::string g_quillstone;

struct Launched {
  std::string out;
  std::string err;
  int status = -1;
};

/// Reads `fd` to its end; a terminal's master side ends with EIO once the child is gone.
std::string read_all(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return bytes;
    }
  }
}

/// Appends what `fd` gives to `bytes` until they hold `wanted` or `fd` ends.
void read_until(int fd, const std::string& wanted, std::string& bytes) {
  char buffer[4096];
  while (bytes.find(wanted) == std::string::npos) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

/// A count of quillstone's standard input, which the test feeds, with standard error on
/// a terminal (raw, so the bytes arrive as written) or on a pipe.
struct SlowCount {
  pid_t child = -1;
  int input = -1;   ///< the log's writing end
  int output = -1;  ///< standard output's reading end
  int error = -1;   ///< standard error's reading end: the terminal's master side or a pipe
};

SlowCount start_slow_count(bool err_on_terminal) {
  int input[2];
  int output[2];
  int error[2] = {-1, -1};
  SlowCount count;
  if (pipe(input) != 0 || pipe(output) != 0) return count;
  if (err_on_terminal) {
    error[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (error[0] < 0 || grantpt(error[0]) != 0 || unlockpt(error[0]) != 0) return count;
    error[1] = open(ptsname(error[0]), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(error[1], &raw);
    cfmakeraw(&raw);  // the bytes as the program writes them, no CR added
    tcsetattr(error[1], TCSANOW, &raw);
  } else if (pipe(error) != 0) {
    return count;
  }

  std::vector<std::string> words = {g_quillstone, "-f/dev/stdin", "ERROR"};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, error[1], 2);
  for (int fd : {input[0], input[1], output[0], output[1], error[0], error[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  // The interrupts as a shell at a terminal leaves them, whatever this runner was given.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &interrupts);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int spawned =
      posix_spawn(&count.child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {input[0], output[1], error[1]}) close(fd);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot launch " << g_quillstone;
    return count;
  }
  count.input = input[1];
  count.output = output[0];
  count.error = error[0];
  return count;
}

/// Reads both streams to their ends and waits for the end of the run.
Launched finish(SlowCount& count, Launched launched) {
  launched.err += read_all(count.error);
  launched.out = read_all(count.output);
  int wait_status = 0;
  waitpid(count.child, &wait_status, 0);
  for (int fd : {count.input, count.output, count.error}) {
    if (fd >= 0) close(fd);
  }
  // A run ended by a signal shows as minus the signal's number.
  launched.status = WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
                    : WIFSIGNALED(wait_status) ? -WTERMSIG(wait_status)
                                               : -1000;
  return launched;
}

const std::string kPart = "ERROR one\nnothing\n";

/// Runs quillstone over a log that arrives on its standard input in two parts. The
/// second part follows 2 s after the banner, so the count lasts that long however slowly
/// the program started.
Launched launch_slow_count(bool err_on_terminal) {
  SlowCount count = start_slow_count(err_on_terminal);
  Launched launched;
  if (count.child < 0) return launched;
  (void)!write(count.input, kPart.data(), kPart.size());
  read_until(count.error, quillstone::testing::banner_bytes(), launched.err);
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  (void)!write(count.input, kPart.data(), kPart.size());
  close(std::exchange(count.input, -1));
  return finish(count, launched);
}

/// Runs the same count, but once the progress line shows, ends it with `signal`.
Launched interrupt_slow_count(int signal) {
  SlowCount count = start_slow_count(true);
  Launched launched;
  if (count.child < 0) return launched;
  (void)!write(count.input, kPart.data(), kPart.size());
  read_until(count.error, "/s", launched.err);
  kill(count.child, signal);
  return finish(count, launched);
}

/// After the banner: the line drawn over itself after CRs, then blanked as wide as it
/// was, and no line end and nothing after the blank.
void expect_drawn_then_blanked(const std::string& err) {
  const std::string banner = quillstone::testing::banner_bytes();
  ASSERT_EQ(err.substr(0, banner.size()), banner);
  const std::string drawn = err.substr(banner.size());
  ASSERT_FALSE(drawn.empty()) << "no progress line on the terminal";
  EXPECT_EQ(drawn.front(), '\r');
  EXPECT_NE(drawn.find("MiB/s"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
  const std::size_t last_cr = drawn.find_last_of('\r', drawn.size() - 2);
  ASSERT_EQ(drawn.back(), '\r') << drawn;
  const std::string blank = drawn.substr(last_cr + 1, drawn.size() - last_cr - 2);
  EXPECT_EQ(blank, std::string(blank.size(), ' ')) << drawn;
  EXPECT_GE(blank.size(), drawn.find('\r', 1) - 1) << "the blank must cover the line";
}

const std::string kRow = "=\"/dev/stdin\",2,\r\n";

TEST(ProgressLine, ShowsOnATerminalAndIsErasedBeforeTheRow) {
  const Launched run = launch_slow_count(true);
  EXPECT_EQ(run.out, kRow);
  EXPECT_EQ(run.status, 0);
  expect_drawn_then_blanked(run.err);
}

// Ctrl+C, a kill or a closed terminal: the line is blanked before the run ends, and the
// run still ends by the signal, with no row.
TEST(ProgressLine, IsErasedWhenAnInterruptEndsTheRun) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const Launched run = interrupt_slow_count(signal);
    EXPECT_EQ(run.status, -signal);
    EXPECT_EQ(run.out, "");
    expect_drawn_then_blanked(run.err);
  }
}

TEST(ProgressLine, NeverWhenStandardErrorIsRedirected) {
  const Launched run = launch_slow_count(false);
  EXPECT_EQ(run.out, kRow);
  EXPECT_EQ(run.err, quillstone::testing::banner_bytes());
  EXPECT_EQ(run.status, 0);
}

TEST(ProgressLine, TellsShareSizeAndSpeed) {
  using quillstone::ProgressLine;
  constexpr std::int64_t kMiB = 1 << 20;
  EXPECT_EQ(ProgressLine::text(512 * kMiB, 2048 * kMiB, 2.0), " 25%  512 MiB / 2.0 GiB  256 MiB/s");
  // A range edge read twice never shows more than the whole file.
  EXPECT_EQ(ProgressLine::text(2049 * kMiB, 2048 * kMiB, 1.0),
            "100%  2.0 GiB / 2.0 GiB  2.0 GiB/s");
  EXPECT_EQ(ProgressLine::text(3 * kMiB, -1, 2.0), "3 MiB  2 MiB/s");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: progress_test QUILLSTONE\n");
    return 2;
  }
  g_quillstone = argv[1];
  return RUN_ALL_TESTS();
}
