// Fuzz target: the input's first bytes choose the options and comparison strings, the rest
// is the file. Each input is counted by the engine with several block sizes and checked
// against the plain reference counter, and the whole program runs on it in-process.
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

void run_program(const PlainOptions& options, const std::string& file) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("quillstone-fuzz-" + std::to_string(reinterpret_cast<std::uintptr_t>(&file)));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  std::vector<std::string> arguments = {"-f" + path.string()};
  if (options.longest_run) arguments.push_back("-c");
  if (options.values) {
    arguments.push_back("-l" + options.marker);
    arguments.push_back("-p" + std::to_string(options.value_length));
  }
  for (const auto& pattern : options.patterns) arguments.push_back(pattern);
  std::vector<std::string_view> views(arguments.begin(), arguments.end());
  quillstone::StringSink out;
  quillstone::StringSink err;
  const int status = quillstone::run(views, out, err);
  std::filesystem::remove(path);
  const std::string& row = out.bytes();
  // One line, whatever the values took in: the only LF is the one that ends the row.
  if (status != 0 || row.size() < 2 || row.find('\n') != row.size() - 1 ||
      row.compare(row.size() - 2, 2, "\r\n") != 0) {
    std::fprintf(stderr, "a run did not write its row as one whole line\n");
    std::abort();
  }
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
    options.patterns.push_back(argument_bytes(reader.bytes(reader.byte() % 16)));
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
  // Strings given on a command line go through the escape decoder first; the run only has
  // to finish cleanly.
  run_program(options, file);
  return 0;
}
