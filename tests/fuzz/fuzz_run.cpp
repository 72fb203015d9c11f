// Fuzz target: the input's first bytes choose the options and comparison strings, the rest
// is the file. Each input is counted by the engine with several block sizes and checked
// against the plain reference counter, and the whole program runs on it in-process: every
// row must be one line whose cells, read back as CSV and formulas, give the texts shown.
//
// Layout: byte 0 option bits (1: -c, 2: -p, bits 2..5: value length - 1), byte 1 marker
// length (0..7), byte 2 number of strings (0..5), then the marker, then for each string a
// length byte (0..15) and its bytes; everything after that is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/escapes.h"
#include "cli/fixed_texts.h"
#include "cli/run.h"
#include "report/byte_sink.h"
#include "support/engine_count.h"
#include "support/reference_counter.h"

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

/// The cells of the row that a run with these arguments writes, which must end with
/// `status`.
std::vector<std::string> run_cells(const std::vector<std::string>& arguments,
                                   int status = quillstone::kDone) {
  std::vector<quillstone::Argument> views(arguments.begin(), arguments.end());
  quillstone::StringSink out;
  quillstone::StringSink err;
  if (quillstone::run(views, out, err) != status) fail("a run of another status", out.bytes());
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
void run_program(const PlainOptions& options, const std::string& file) {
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
  expect_cells(run_cells(header_arguments), header, "header");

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
  expect_cells(
      run_cells(arguments, decoded.patterns.empty() ? quillstone::kMisused : quillstone::kDone),
      data, "data");
  std::filesystem::remove(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader reader(data, size);
  const std::uint8_t option_bits = reader.byte();
  const std::size_t marker_length = reader.byte() % 8;
  const std::size_t string_count = reader.byte() % 6;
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
  run_program(options, file);
  return 0;
}
