// The straightforward design, kept as the benchmark's yardstick: read the file in text
// mode (CR LF read as LF, 0x1A ends the input) in records of at most 1024 bytes, the way
// fgets reads them, and search each comparison string, and the marker, with a strstr
// loop. The arguments go through quillstone's own option parser and the row through its
// own row writer, so the benchmark compares the counts alone, byte for byte.
//   plain_count ARGUMENTS...   (quillstone's arguments; writes the row to standard output)
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/options.h"
#include "cli/rows.h"
#include "cli/run_settings.h"
#include "count/count_results.h"
#include "report/byte_sink.h"
#include "report/cells.h"
#include "report/text_stream.h"

namespace {

constexpr int kRecordBytes = 1024;

/// The input as a text-mode stream reads it.
class TextModeReader {
 public:
  explicit TextModeReader(std::FILE* file) : file_(file) {}

  /// The next byte after translation, or EOF.
  int next() {
    if (ended_) return EOF;
    int byte = raw();
    if (byte == '\r') {
      const int following = raw();
      if (following == '\n') {
        byte = '\n';
      } else {
        held_ = following;
      }
    }
    if (byte == 0x1a || byte == EOF) {
      ended_ = true;
      return EOF;
    }
    return byte;
  }

  /// Reads the next record into `record` (zero-terminated); its length, 0 at the end.
  int read_record(char* record) {
    int length = 0;
    while (length < kRecordBytes) {
      const int byte = next();
      if (byte == EOF) break;
      record[length++] = static_cast<char>(byte);
      if (byte == '\n') break;
    }
    record[length] = 0;
    return length;
  }

 private:
  int raw() {
    if (held_ != kNone) {
      const int byte = held_;
      held_ = kNone;
      return byte;
    }
    return std::getc(file_);
  }

  static constexpr int kNone = -2;
  std::FILE* file_;
  int held_ = kNone;
  bool ended_ = false;
};

/// Enters the value at `value` (of `length` bytes) unless it is listed, starts with a
/// zero byte or the table is full.
void enter(quillstone::ValueTable& table, const char* value, std::size_t length) {
  if (value[0] == 0) return;
  for (auto& slot : table.slots) {
    if (slot[0] == 0) {
      std::memcpy(slot.data(), value, length);
      slot[length] = 0;
      return;
    }
    if (std::memcmp(slot.data(), value, length) == 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<quillstone::Argument> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  quillstone::RunSettings settings;
  if (quillstone::parse_arguments(arguments, settings) != quillstone::ArgumentError::None) {
    return 2;
  }
  const auto request = quillstone::count_request(settings);
  if (!request || settings.row_mode != quillstone::RowMode::Data) return 2;
  std::FILE* file = std::fopen(settings.input_path.c_str(), "rb");
  if (!file) return 2;

  const auto& strings = request->patterns.strings;
  const char* first = strings.empty() ? "" : strings[0].c_str();
  quillstone::CountResults results;
  TextModeReader reader(file);
  // A record, zero-filled past its end so that a value reaching past it takes zeros.
  char record[kRecordBytes + 1 + quillstone::ValueTable::kMaxValueLength] = {};
  int length = 0;
  while ((length = reader.read_record(record)) > 0) {
    if (std::strstr(record, first)) {
      results.extend_run();
    } else {
      results.current_run = 0;
    }
    for (std::size_t k = 0; k < strings.size(); ++k) {
      if (strings[k].empty()) continue;
      for (const char* at = std::strstr(record, strings[k].c_str()); at;
           at = std::strstr(at + 1, strings[k].c_str())) {
        ++results.occurrences[k];
      }
    }
    if (request->values) {
      const auto& marker = request->values->marker;
      for (const char* at = std::strstr(record, marker.c_str()); at;
           at = std::strstr(at + 1, marker.c_str())) {
        enter(results.values, at + marker.size(), request->values->length);
      }
    }
    std::memset(record, 0, static_cast<std::size_t>(length));
  }
  const bool read_failed = std::ferror(file) != 0;
  std::fclose(file);
  if (read_failed) return 1;

  quillstone::DescriptorSink out_sink(1);
  quillstone::TextStream out(out_sink);
  quillstone::write_text_cell(out, settings.input_path);
  quillstone::write_data_row(out, *request, results);
  out.write("\n");
  out.flush();
  return out.all_written() ? 0 : 1;
}
