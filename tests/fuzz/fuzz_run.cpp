// Fuzz target: the input's first bytes choose the options, the comparison strings and how
// standard output fails, the rest is the file. Each input is counted by the engine with
// several block sizes and checked against the plain reference counter, and the whole
// program runs on it in-process: every row must be one line whose cells, read back as CSV
// and formulas, give the texts shown. Each run is then made again into an output that
// fails after a chosen number of bytes, in memory or in a real file under a file-size
// limit: a row that fits must come out as before, one that does not must give status 1
// (a misused run keeps its 2) and the write-failure message, and leave the file as it was
// before the row.
//
// Layout: byte 0 option bits (1: -c, 2: -p, bits 2..5: value length - 1), byte 1 marker
// length (0..7), byte 2 number of strings (0..5), byte 3 the output (bit 0: it fails,
// bit 1: a file, not memory, bit 2: the file appended to, >>, not made empty, >), bytes 4
// and 5 the bytes it takes before it fails (little-endian), then the marker, then for
// each string a length byte (0..15) and its bytes; everything after that is the file.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/escapes.h"
#include "cli/fixed_texts.h"
#include "cli/run.h"
#include "report/byte_sink.h"
#include "support/engine_count.h"
#include "support/reference_counter.h"
#include "support/run_capture.h"

namespace {

using quillstone::testing::PlainCounts;
using quillstone::testing::PlainOptions;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string bytes(std::size_t count) {
    std::string taken;
    while (count-- > 0 && at_ < size_) taken += static_cast<char>(data_[at_++]);
    return taken;
  }
  std::string rest() { return bytes(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

/// Command-line arguments cannot hold a zero byte.
std::string argument_bytes(std::string text) {
  std::erase(text, '\0');
  return text;
}

[[noreturn]] void fail(const char* what, const std::string& row) {
  std::fprintf(stderr, "%s in the row:\n", what);
  for (const char byte : row) std::fprintf(stderr, "%02x ", static_cast<unsigned char>(byte));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

/// What a text cell must show, worked out plainly: the text up to its first zero byte, CR
/// or LF, each lead byte that has no second byte (0x40-0x7e, 0x80-0xfc) after it as ?.
std::string shown(const std::string& text) {
  std::string cut = text.substr(0, text.find_first_of(std::string("\0\r\n", 3)));
  std::string out;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cut[i]);
    const auto next = i + 1 < cut.size() ? static_cast<unsigned char>(cut[i + 1]) : 0;
    const bool pairs = (next >= 0x40 && next <= 0x7e) || (next >= 0x80 && next <= 0xfc);
    if (is_lead_byte(byte) && !pairs) {
      out += '?';
    } else if (is_lead_byte(byte)) {
      out += cut.substr(i++, 2);
    } else {
      out += cut[i];
    }
  }
  return out;
}

/// The row read back as a spreadsheet reading Shift_JIS does: comma-ended CSV fields, a
/// lead byte taking the byte after it, and each field that is a formula ="..." replaced
/// by the text it gives. Fails the run when the row is not one line of such fields.
std::vector<std::string> cells_read_back(const std::string& row) {
  if (row.size() < 2 || row.find('\n') != row.size() - 1 || row[row.size() - 2] != '\r')
    fail("no single line", row);
  const std::string line = row.substr(0, row.size() - 2);
  std::vector<std::string> cells;
  std::size_t at = 0;
  const auto take_character = [&](std::string& into) {
    const bool pair = is_lead_byte(static_cast<unsigned char>(line[at])) && at + 1 < line.size();
    into += line.substr(at, pair ? 2 : 1);
    at += pair ? 2 : 1;
  };
  while (at < line.size()) {
    std::string field;
    if (line[at] == '"') {
      for (++at;;) {
        if (at >= line.size()) fail("an open quoted field", row);
        if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') {
          field += '"';
          at += 2;
        } else if (line[at] == '"') {
          ++at;
          break;
        } else {
          take_character(field);
        }
      }
    } else {
      while (at < line.size() && line[at] != ',') take_character(field);
    }
    if (at >= line.size() || line[at] != ',') fail("a field not ended by a comma", row);
    ++at;
    if (field.rfind("=\"", 0) == 0) {
      std::string text;
      for (std::size_t i = 2; i < field.size();) {
        if (field[i] != '"') {
          const bool pair =
              is_lead_byte(static_cast<unsigned char>(field[i])) && i + 1 < field.size();
          text += field.substr(i, pair ? 2 : 1);
          i += pair ? 2 : 1;
        } else if (i + 1 < field.size() && field[i + 1] == '"') {
          text += '"';
          i += 2;
        } else if (i + 1 == field.size()) {
          ++i;
        } else {
          fail("a formula with a stray quote", row);
        }
      }
      if (field.size() < 3 || field.back() != '"') fail("an unclosed formula", row);
      field = text;
    }
    cells.push_back(field);
  }
  return cells;
}

/// How standard output fails in the second run of each row.
struct OutputFault {
  bool fails = false;     ///< false: it takes every byte
  bool file = false;      ///< a regular file under a file-size limit, else memory
  bool appended = false;  ///< the file opened for appending (>>) and holding a row already
  std::size_t takes = 0;  ///< bytes it takes before it fails
};

/// An output in memory that fails once it holds `takes` bytes.
class FailingSink final : public quillstone::ByteSink {
 public:
  explicit FailingSink(std::size_t takes) : takes_(takes) {}
  const std::string& bytes() const { return bytes_; }

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    if (bytes_.size() >= takes_) return std::nullopt;
    const std::size_t taken = std::min(bytes.size(), takes_ - bytes_.size());
    bytes_.append(bytes.substr(0, taken));
    return taken;
  }
  std::size_t takes_;
  std::string bytes_;
};

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Output {
  std::string before;  ///< what the output held before the run
  std::string after;
  std::string err;
  int status = -1;
};

/// One run into a regular file that the limit lets grow `takes` bytes past what it held.
Output run_into_file(const std::vector<quillstone::Argument>& views, const OutputFault& fault) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("quillstone-fuzz-out-" + std::to_string(::getpid()));
  Output output;
  if (fault.appended) output.before = "=\"Fname\",\r\n";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << output.before;
  }
  const int descriptor = ::open(path.c_str(), O_WRONLY | (fault.appended ? O_APPEND : O_TRUNC));
  if (descriptor < 0) fail("no output file", "");
  rlimit unlimited{};
  ::getrlimit(RLIMIT_FSIZE, &unlimited);
  rlimit limited = unlimited;
  limited.rlim_cur = output.before.size() + fault.takes;
  if (fault.fails) ::setrlimit(RLIMIT_FSIZE, &limited);
  quillstone::DescriptorSink out(descriptor);
  quillstone::StringSink err;
  output.status = quillstone::run(views, out, err);
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  ::close(descriptor);
  output.after = file_bytes(path);
  output.err = err.bytes();
  std::filesystem::remove(path);
  return output;
}

Output run_into_memory(const std::vector<quillstone::Argument>& views, const OutputFault& fault) {
  FailingSink out(fault.fails ? fault.takes : std::numeric_limits<std::size_t>::max());
  quillstone::StringSink err;
  Output output;
  output.status = quillstone::run(views, out, err);
  output.after = out.bytes();
  output.err = err.bytes();
  return output;
}

/// The run again into the failing output: a row that fits comes out as it did; one that
/// does not gives status 1 (or the run's own, when that was not 0) and the message after
/// the banner, and leaves a file as it was before the row (an output in memory, which
/// cannot be taken back, holds a part of it).
void check_failing_output(const std::vector<quillstone::Argument>& views, const OutputFault& fault,
                          const std::string& row, int status) {
  const Output got = fault.file ? run_into_file(views, fault) : run_into_memory(views, fault);
  if (!fault.fails || fault.takes >= row.size()) {
    if (got.status != status) fail("another status where the row fits", got.after);
    if (got.after != got.before + row) fail("another row where it fits", got.after);
    return;
  }
  const std::string message =
      quillstone::testing::as_written(std::string(quillstone::kCannotWriteMessage.cp932));
  const std::string banner = quillstone::testing::banner_bytes();
  // A failed output makes a run that went well fail; a run that had failed already, or
  // was misused, keeps its own status.
  const int failed = status == quillstone::kDone ? quillstone::kFailed : status;
  if (got.status != failed) fail("another status where the row does not fit", got.after);
  if (got.err.rfind(banner, 0) != 0 || got.err.find(message, banner.size()) == std::string::npos)
    fail("no write-failure message where the row does not fit", got.err);
  const bool as_before = fault.file
                             ? got.after == got.before
                             : got.after.size() <= fault.takes && row.rfind(got.after, 0) == 0;
  if (!as_before) fail("an output not as it was where the row does not fit", got.after);
}

/// The cells of the row that a run with these arguments writes, which must end with
/// `status`; then the same run into the failing output.
std::vector<std::string> run_cells(const std::vector<std::string>& arguments,
                                   const OutputFault& fault, int status = quillstone::kDone) {
  std::vector<quillstone::Argument> views(arguments.begin(), arguments.end());
  quillstone::StringSink out;
  quillstone::StringSink err;
  if (quillstone::run(views, out, err) != status) fail("a run of another status", out.bytes());
  check_failing_output(views, fault, out.bytes(), status);
  return cells_read_back(out.bytes());
}

void expect_cells(const std::vector<std::string>& got, const std::vector<std::string>& want,
                  const char* row_kind) {
  if (got == want) return;
  std::fprintf(stderr, "%s row: %zu cells read back, %zu expected\n", row_kind, got.size(),
               want.size());
  for (std::size_t i = 0; i < got.size() || i < want.size(); ++i) {
    const std::string a = i < got.size() ? got[i] : "(none)";
    const std::string b = i < want.size() ? want[i] : "(none)";
    if (a != b) std::fprintf(stderr, "  cell %zu: got [%s], want [%s]\n", i, a.c_str(), b.c_str());
  }
  std::abort();
}

/// Runs the program on the input as a header run and as a data run over a file whose
/// name holds the first string's bytes, and checks every cell it reads back.
void run_program(const PlainOptions& options, const std::string& file, const OutputFault& fault) {
  std::string name_bytes = options.patterns.empty() ? "" : options.patterns[0];
  std::erase(name_bytes, '/');
  const auto path = std::filesystem::temp_directory_path() /
                    ("quillstone-fuzz-" + std::to_string(reinterpret_cast<std::uintptr_t>(&file)) +
                     "-" + name_bytes);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  std::vector<std::string> arguments;
  if (options.longest_run) arguments.push_back("-c");
  if (options.values) {
    arguments.push_back("-l" + options.marker);
    arguments.push_back("-p" + std::to_string(options.value_length));
  }
  for (const auto& pattern : options.patterns) arguments.push_back(pattern);

  // The rows show and count the strings and the marker after escape decoding.
  PlainOptions decoded = options;
  decoded.marker = quillstone::decode_escapes(options.marker);
  for (auto& pattern : decoded.patterns) pattern = quillstone::decode_escapes(pattern);

  std::vector<std::string> header = {"Fname"};
  if (decoded.longest_run) {
    header.push_back(shown(decoded.patterns.empty() ? "" : decoded.patterns[0]) +
                     std::string(quillstone::kConsecutiveLinesSuffix));
  }
  for (const auto& pattern : decoded.patterns) header.push_back(shown(pattern));
  if (decoded.values) {
    header.push_back("PnNum");
    header.push_back(shown(decoded.marker));
  }
  std::vector<std::string> header_arguments = {"-h"};
  header_arguments.insert(header_arguments.end(), arguments.begin(), arguments.end());
  expect_cells(run_cells(header_arguments, fault), header, "header");

  const PlainCounts counts = quillstone::testing::reference_count(file, decoded);
  std::vector<std::string> data = {shown(path.string())};
  if (decoded.longest_run) data.push_back(std::to_string(counts.max_run));
  for (const auto total : counts.totals) data.push_back(std::to_string(total));
  if (decoded.values) {
    data.push_back(std::to_string(counts.value_count));
    for (const auto& value : counts.values) data.push_back(shown(value));
  }
  arguments.insert(arguments.begin(), "-f" + path.string());
  // A string and the file: the run counts; the file alone: it names the file only, and
  // says how to call the program.
  if (decoded.patterns.empty()) data.resize(1);
  expect_cells(run_cells(arguments, fault,
                         decoded.patterns.empty() ? quillstone::kMisused : quillstone::kDone),
               data, "data");
  std::filesystem::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file-size limit fails a write, as it does in the program, instead of ending it.
  static const bool limit_signal_ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)limit_signal_ignored;
  Reader reader(data, size);
  const std::uint8_t option_bits = reader.byte();
  const std::size_t marker_length = reader.byte() % 8;
  const std::size_t string_count = reader.byte() % 6;
  const std::uint8_t output_bits = reader.byte();
  OutputFault fault;
  fault.fails = (output_bits & 1) != 0;
  fault.file = (output_bits & 2) != 0;
  fault.appended = (output_bits & 4) != 0;
  fault.takes = reader.byte();
  fault.takes |= static_cast<std::size_t>(reader.byte()) << 8;
  PlainOptions options;
  options.longest_run = (option_bits & 1) != 0;
  options.values = (option_bits & 2) != 0;
  options.value_length = 1 + ((option_bits >> 2) & 15);
  options.marker = argument_bytes(reader.bytes(marker_length));
  for (std::size_t k = 0; k < string_count; ++k) {
    std::string pattern = argument_bytes(reader.bytes(reader.byte() % 16));
    // A string the program would take for an option is made a string again.
    if (pattern.size() >= 2 && pattern[0] == '-' &&
        std::string_view("fhcpl").find(pattern[1]) != std::string_view::npos)
      pattern[0] = '+';
    options.patterns.push_back(pattern);
  }
  const std::string file = reader.rest();

  // The program refuses -p with an empty marker; the engine is never asked to count that.
  if (options.values && !options.marker.empty()) {
    const PlainCounts expected = quillstone::testing::reference_count(file, options);
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{1023}, std::size_t{4096}, quillstone::kDefaultBlockSize}) {
      if (!(quillstone::testing::engine_count(file, options, {block}) == expected)) {
        std::fprintf(stderr, "engine and reference differ (block %zu)\n", block);
        std::abort();
      }
    }
  } else {
    options.values = false;
    const PlainCounts expected = quillstone::testing::reference_count(file, options);
    if (!(quillstone::testing::engine_count(file, options, {1024}) == expected)) {
      std::fprintf(stderr, "engine and reference differ\n");
      std::abort();
    }
  }
  run_program(options, file, fault);
  return 0;
}
