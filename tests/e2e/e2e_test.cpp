// End-to-end cases against a real executable, comparing every byte of both streams and
// the exit status. The command that launches the program comes after the test flags:
//   e2e_test [--utf8-arguments] COMMAND...
// e.g. `e2e_test ./quillstone` or `e2e_test --utf8-arguments wine quillstone.exe`. The
// arguments in the table are the bytes the program must see (Shift_JIS where Japanese);
// with --utf8-arguments they are handed over as UTF-8 under a Japanese UTF-8 locale, the
// way a Japanese Windows console passes them on, and must still arrive as Shift_JIS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cli/build_date.h"
#include "cli/fixed_texts.h"
#include "support/iconv_text.h"
#include "support/run_capture.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> g_launch;
bool g_utf8_arguments = false;

struct Launched {
  std::string out;
  std::string err;
  int status = -1;
};

std::string cp932_to_utf8(const std::string& bytes) {
  return quillstone::testing::convert_text(bytes, "CP932", "UTF-8");
}

/// The words as posix_spawn takes an argument or environment list: a pointer to each, then
/// a null pointer. The words must outlive the list.
std::vector<char*> null_ended_list(std::vector<std::string>& words) {
  std::vector<char*> list;
  list.reserve(words.size() + 1);
  for (auto& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

/// Reads both pipes to their ends together, so neither can fill up and stall the child.
/// A descriptor of -1 is a stream not read here.
void drain(int out_fd, int err_fd, Launched& launched) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* targets[2] = {&launched.out, &launched.err};
  int open_count = (out_fd >= 0) + (err_fd >= 0);
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        targets[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

/// Where the program's standard streams lead.
enum class Streams {
  Pipes,          ///< both are pipes read here to their ends
  OutToFull,      ///< standard output is /dev/full, which never has room
  OutClosed,      ///< there is no standard output at all
  OutReaderGone,  ///< standard output is a pipe that nobody reads any more
  ErrReaderGone,  ///< standard error is a pipe that nobody reads any more
};

Launched launch(const std::vector<std::string>& arguments, Streams streams = Streams::Pipes) {
  std::vector<std::string> words = g_launch;
  for (const auto& argument : arguments) {
    words.push_back(g_utf8_arguments ? cp932_to_utf8(argument) : argument);
  }
  std::vector<char*> argv = null_ended_list(words);

  int out_pipe[2];
  int err_pipe[2];
  Launched launched;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return launched;
  // A reader that has gone: the only reading end is closed before the child starts.
  if (streams == Streams::OutReaderGone) close(std::exchange(out_pipe[0], -1));
  if (streams == Streams::ErrReaderGone) close(std::exchange(err_pipe[0], -1));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (streams == Streams::OutToFull) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else if (streams == Streams::OutClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  // The child starts with SIGPIPE as the system sets it, whatever this runner was given,
  // so that a program that does not guard against it is seen to die of it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    if (err_pipe[0] >= 0) close(err_pipe[0]);
    ADD_FAILURE() << "cannot launch " << words[0];
    return launched;
  }
  drain(out_pipe[0], err_pipe[0], launched);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // A run killed by a signal shows as minus the signal's number.
  launched.status = WIFEXITED(wait_status)     ? WEXITSTATUS(wait_status)
                    : WIFSIGNALED(wait_status) ? -WTERMSIG(wait_status)
                                               : -1000;
  return launched;
}

struct EndToEndCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string out;               ///< exact bytes
  std::string err_after_banner;  ///< exact bytes; "usage" stands for the usage text
  int status;
};

void PrintTo(const EndToEndCase& c, std::ostream* os) { *os << c.name; }

const std::string kUsage = "usage";
// 表示 and 表 in Shift_JIS; 表 ends in the byte 0x5C, so 表示\s pairs nothing inside 表示.
const std::string kHyouji = "\x95\x5c\x8e\xa6";
const std::string kHyou = "\x95\x5c";
// 連続行, the suffix of the -c header cell.
const std::string kRenzokugyou =
    "\x98"
    "A\x91\xb1\x8ds";

const EndToEndCase kCases[] = {
    {"no_arguments", {}, "\r\n", kUsage, 0},
    {"header",
     {"-h", "-c", "-lID=", "-p4", "ERROR", "WARN"},
     "=\"Fname\",=\"ERROR" + kRenzokugyou + "\",=\"ERROR\",=\"WARN\",=\"PnNum\",=\"ID=\",\r\n",
     "",
     0},
    {"data_with_values",
     {"-fapp.log", "-c", "-lID=", "-p4", "ERROR", "WARN"},
     "=\"app.log\",2,3,1,2,=\"A001\",=\"B002\",\r\n",
     "",
     0},
    {"file_alone", {"-fapp.log"}, "=\"app.log\",\r\n", kUsage, 2},
    {"lone_f",
     {"-f", "app.log", "ERROR"},
     "\r\n",
     "\x83t\x83@\x83"
     "C\x83\x8b\x96\xbc\x82\xcc\x8ew\x92\xe8\x83G\x83\x89\x81[\r\r\n\r\n",
     1},
    {"missing_file",
     {"-fmissing.log", "ERROR"},
     "\r\n",
     "\x83t\x83@\x83"
     "C\x83\x8b\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9"
     "\x82\xf1\r\r\n\r\n",
     1},
    {"strings_without_a_file", {"ERROR", "WARN"}, "\r\n", kUsage, 2},
    {"twenty_one_strings",
     {"-fapp.log", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
      "11",        "12", "13", "14", "15", "16", "17", "18", "19", "20", "21"},
     "\r\n",
     kUsage,
     2},
    {"length_seventeen", {"-fapp.log", "-lID=", "-p17", "ERROR"}, "\r\n", kUsage, 2},
    // Not alone, --help and --version are comparison strings, as -- is.
    {"help_among_strings",
     {"-fapp.log", "--help", "--version", "--"},
     "=\"app.log\",0,0,0,\r\n",
     "",
     0},
    // CR LF reads as LF, the lone CR stays inside its line, and 0x1A ends the input.
    {"text_mode_input",
     {"-fcrlf.log", "-c", "ERROR", "\\r", "WARN\rID"},
     "=\"crlf.log\",2,3,0,1,\r\n",
     "",
     0},
    {"shift_jis",
     {"-fsjis.log", "-c", "-lID=", "-p3", kHyouji + "\\s", kHyou},
     "=\"sjis.log\",2,3,4,2,=\"" + kHyou + "\",=\"AB\",\r\n",
     "",
     0},
    {"shift_jis_header",
     {"-h", "-c", kHyouji + "\\s", kHyou},
     "=\"Fname\",=\"" + kHyouji + " " + kRenzokugyou + "\",=\"" + kHyouji + " \",=\"" + kHyou +
         "\",\r\n",
     "",
     0},
    {"p_without_l", {"-fapp.log", "-p4", "ERROR"}, "\r\n", kUsage, 2},
    // Values with a comma and quotes are quoted CSV fields; one cut inside 表 ends in ?.
    {"value_cells",
     {"-fcells.log", "-lID=", "-p3", "ID="},
     "=\"cells.log\",3,3,\"=\"\"12,\"\"\",\"=\"\"\"\"\"\"A\"\"\"\"\"\"\",=\"AB?\",\r\n",
     "",
     0},
    {"header_cells",
     {"-h", "-c", "a,b", "x\"y", "A001\n"},
     "=\"Fname\",\"=\"\"a,b" + kRenzokugyou +
         "\"\"\",\"=\"\"a,b\"\"\",\"=\"\"x\"\"\"\"y\"\"\",=\"A001\",\r\n",
     "",
     0},
};

class EndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(EndToEnd, StreamsAndStatusMatchByteForByte) {
  const EndToEndCase& c = GetParam();
  const Launched launched = launch(c.arguments);
  EXPECT_EQ(launched.status, c.status);
  EXPECT_EQ(launched.out, c.out);
  const std::string err_tail =
      c.err_after_banner == kUsage ? quillstone::testing::usage_bytes() : c.err_after_banner;
  EXPECT_EQ(launched.err, quillstone::testing::banner_bytes() + err_tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --help and --version alone answer on standard output, with no banner and no row's line
// end; the same text as the run redirected under a terminal gets, in Shift_JIS.
TEST(Answers, HelpAndVersionOnStandardOutputAlone) {
  const std::string version_line = quillstone::testing::as_written(
      "Quillstone - Ver1.0(" + std::string(quillstone::build_date()) + ")\r\n");
  const struct {
    const char* argument;
    std::string out;
  } answers[] = {{"--help", quillstone::testing::usage_bytes()}, {"--version", version_line}};
  for (const auto& answer : answers) {
    const Launched launched = launch({answer.argument});
    EXPECT_EQ(launched.status, 0) << answer.argument;
    EXPECT_EQ(launched.out, answer.out) << answer.argument;
    EXPECT_EQ(launched.err, "") << answer.argument;
  }
}

/// `word` quoted for the shell.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

/// The environment with the locale `locale` in place of the one given.
std::vector<std::string> environment_in(const std::string& locale) {
  std::vector<std::string> words;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("LC_") && !text.starts_with("LANG=")) words.emplace_back(text);
  }
  words.emplace_back("LC_ALL=" + locale);
  return words;
}

/// Runs the program under `script`, in the locale `locale`, with both streams on the same
/// terminal, or with both redirected into a file when `redirected`. Returns what the
/// terminal or the file received, in the order written, and the status.
Launched launch_under_script(const std::vector<std::string>& arguments, bool redirected,
                             const std::string& locale = "C.UTF-8") {
  const quillstone::testing::ScopedWorkDir work;  // where the redirected run's file goes
  // The terminal passes the bytes on as written, with no CR added before each LF.
  std::string command = "stty -onlcr && exec";
  for (const auto& word : g_launch) command += " " + quoted(word);
  for (const auto& argument : arguments) command += " " + quoted(argument);
  if (redirected) command += " >streams 2>&1";
  std::vector<std::string> words = {"script", "-qec", command, "/dev/null"};
  std::vector<char*> argv = null_ended_list(words);
  std::vector<std::string> environment = environment_in(locale);
  std::vector<char*> envp = null_ended_list(environment);

  int out_pipe[2];
  Launched launched;
  if (pipe(out_pipe) != 0) return launched;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "script", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    ADD_FAILURE() << "cannot launch script (util-linux)";
    return launched;
  }
  drain(out_pipe[0], -1, launched);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  launched.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  if (redirected) {
    std::ifstream file(work.path() / "streams", std::ios::binary);
    launched.out.assign(std::istreambuf_iterator<char>(file), {});
  }
  return launched;
}

// A terminal whose locale is UTF-8 shows the texts as UTF-8; the same run redirected
// writes the Shift_JIS bytes that scripts read.
TEST(Terminal, ShowsTextsInUtf8AndRedirectedKeepsShiftJis) {
  if (g_utf8_arguments) {
    GTEST_SKIP() << "wine's console on a terminal rewrites what a Windows program writes";
  }
  using quillstone::TextCharset;
  using quillstone::testing::as_written;
  using quillstone::testing::banner_bytes;
  using quillstone::testing::usage_bytes;
  const auto cannot_open = [](TextCharset charset) {
    return banner_bytes() + as_written(std::string(quillstone::kCannotOpenMessage.in(charset))) +
           "\r\n";
  };
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string at_terminal;
    std::string redirected;
  } runs[] = {
      {{"-fmissing.log", "ERROR"},
       1,
       cannot_open(TextCharset::Utf8),
       cannot_open(TextCharset::Cp932)},
      {{"ERROR"},
       2,
       banner_bytes() + usage_bytes(TextCharset::Utf8) + "\r\n",
       banner_bytes() + usage_bytes() + "\r\n"},
      {{"--help"}, 0, usage_bytes(TextCharset::Utf8), usage_bytes()},
  };
  for (const auto& run : runs) {
    const std::string name = run.arguments[0];
    const Launched shown = launch_under_script(run.arguments, false);
    EXPECT_EQ(shown.status, run.status) << name;
    EXPECT_EQ(shown.out, run.at_terminal) << name << " at the terminal";
    const Launched redirected = launch_under_script(run.arguments, true);
    EXPECT_EQ(redirected.status, run.status) << name;
    EXPECT_EQ(redirected.out, run.redirected) << name << " redirected";
    // The terminal alone does not decide: one whose locale is not UTF-8 gets Shift_JIS.
    const Launched other_locale = launch_under_script(run.arguments, false, "C");
    EXPECT_EQ(other_locale.status, run.status) << name;
    EXPECT_EQ(other_locale.out, run.redirected) << name << " at a terminal in the C locale";
  }
}

// File names and strings typed outside the code page, in a folder that holds café.log
// beside cafe.log. The arguments go over as typed (UTF-8), whatever --utf8-arguments says.
// On Windows the -f file is opened by the name typed and shown in the code page, ? for a
// character it lacks; other arguments keep the bytes the system's conversion gives them.
struct NameCase {
  const char* name;
  std::vector<std::string> arguments;  ///< UTF-8
  std::string linux_out;               ///< exact bytes
  std::string windows_out;             ///< exact bytes
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase kNames[] = {
    {"accented_name_opens_its_own_file",
     {"-fcaf\xc3\xa9.log", "ERROR"},
     "=\"caf\xc3\xa9.log\",2,\r\n",
     "=\"caf?.log\",2,\r\n"},
    {"plain_name_beside_it",
     {"-fcafe.log", "ERROR"},
     "=\"cafe.log\",1,\r\n",
     "=\"cafe.log\",1,\r\n"},
    {"japanese_name_in_shift_jis",
     {"-f\xe8\xa1\xa8\xe7\xa4\xba.log", "ERROR"},
     "=\"\xe8\xa1\xa8\xe7\xa4\xba.log\",3,\r\n",
     "=\"" + kHyouji + ".log\",3,\r\n"},
    {"korean_name_opens_and_shows_question_marks",
     {"-f\xed\x95\x9c\xea\xb5\xad.log", "ERROR"},
     "=\"\xed\x95\x9c\xea\xb5\xad.log\",1,\r\n",
     "=\"??.log\",1,\r\n"},
    {"string_keeps_its_bytes",
     {"-h", "caf\xc3\xa9", "\xe8\xa1\xa8\xe7\xa4\xba"},
     "=\"Fname\",=\"caf\xc3\xa9\",=\"\xe8\xa1\xa8\xe7\xa4\xba\",\r\n",
     "=\"Fname\",=\"cafe\",=\"" + kHyouji + "\",\r\n"},
};

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, OpenTheFileNamedAndShowItsName) {
  const NameCase& c = GetParam();
  quillstone::testing::ScopedWorkDir work;
  work.write_file("caf\xc3\xa9.log", "ERROR\nERROR\n");
  work.write_file("cafe.log", "ERROR\n");
  work.write_file("\xe8\xa1\xa8\xe7\xa4\xba.log", "ERROR ERROR ERROR\n");
  work.write_file("\xed\x95\x9c\xea\xb5\xad.log", "ERROR\n");
  const bool was_utf8 = std::exchange(g_utf8_arguments, false);
  const Launched launched = launch(c.arguments);
  g_utf8_arguments = was_utf8;
  EXPECT_EQ(launched.status, 0);
  EXPECT_EQ(launched.out, g_utf8_arguments ? c.windows_out : c.linux_out);
  EXPECT_EQ(launched.err, quillstone::testing::banner_bytes());
}

INSTANTIATE_TEST_SUITE_P(Cases, Names, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

// Real faults of the streams and of the input. Standard output is looked at only where it
// is a pipe read here, and standard error only where somebody reads it.
struct FaultCase {
  const char* name;
  std::vector<std::string> arguments;
  Streams streams;
  int status;
  std::string out;               ///< exact bytes
  std::string err_after_banner;  ///< exact bytes
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::string kCannotWrite =
    quillstone::testing::as_written(std::string(quillstone::kCannotWriteMessage.cp932));
const std::string kCannotRead =
    quillstone::testing::as_written(std::string(quillstone::kCannotReadMessage.cp932));
const std::vector<std::string> kDataRun = {"-fapp.log", "-c", "ERROR", "WARN"};
const std::string kDataRow = "=\"app.log\",2,3,1,\r\n";

const FaultCase kFaults[] = {
    {"out_on_dev_full", kDataRun, Streams::OutToFull, 1, "", kCannotWrite},
    {"usage_run_out_on_dev_full",
     {},
     Streams::OutToFull,
     1,
     "",
     quillstone::testing::usage_bytes() + kCannotWrite},
    {"out_closed", kDataRun, Streams::OutClosed, 1, "", kCannotWrite},
    {"out_reader_gone", kDataRun, Streams::OutReaderGone, 1, "", kCannotWrite},
    {"err_reader_gone_row_still_whole", kDataRun, Streams::ErrReaderGone, 0, kDataRow, ""},
    {"err_reader_gone_in_a_usage_run",
     {"-fapp.log"},
     Streams::ErrReaderGone,
     2,
     "=\"app.log\",\r\n",
     ""},
    // The kernel fails every read of this file at its start.
    {"unreadable_file",
     {"-f/proc/self/mem", "ERROR"},
     Streams::Pipes,
     1,
     "=\"/proc/self/mem\",\r\n",
     kCannotRead},
    {"unreadable_file_and_err_reader_gone",
     {"-f/proc/self/mem", "ERROR"},
     Streams::ErrReaderGone,
     1,
     "=\"/proc/self/mem\",\r\n",
     ""},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, GiveTheirMessageAndStatus) {
  const FaultCase& c = GetParam();
  const Launched launched = launch(c.arguments, c.streams);
  EXPECT_EQ(launched.status, c.status);
  if (c.streams == Streams::Pipes || c.streams == Streams::ErrReaderGone) {
    EXPECT_EQ(launched.out, c.out);
  }
  if (c.streams != Streams::ErrReaderGone) {
    EXPECT_EQ(launched.err, quillstone::testing::banner_bytes() + c.err_after_banner);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int first = 1;
  if (first < argc && std::string(argv[first]) == "--utf8-arguments") {
    g_utf8_arguments = true;
    ++first;
  }
  for (int i = first; i < argc; ++i) g_launch.emplace_back(argv[i]);
  if (g_launch.empty()) {
    std::fprintf(stderr, "usage: e2e_test [--utf8-arguments] COMMAND...\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
