#include "cli/run.h"

#include <new>
#include <optional>
#include <string>

#include "cli/build_date.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/rows.h"
#include "cli/run_settings.h"
#include "cli/shift_jis_texts.h"
#include "count/count_file.h"
#include "count/count_results.h"
#include "report/cells.h"
#include "report/text_stream.h"

namespace quillstone {
namespace {

/// A piece of the row kept in memory until it is complete. Running out of memory for it
/// fails the sink, never the stream over it: a stream's last flush, in its destructor,
/// must not throw.
class PieceSink final : public ByteSink {
 public:
  const std::string& bytes() const { return bytes_; }

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    try {
      bytes_.append(bytes);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    return bytes.size();
  }
  std::string bytes_;
};

/// Writes what `write` writes to `out` whole or not at all: the piece is made in memory
/// first, and, holding no LF (no cell does), goes into the stream's buffer in one append,
/// which either takes it or throws std::bad_alloc before taking anything. A row that runs
/// out of memory thus holds whole cells only.
template <class Write>
void write_whole(TextStream& out, Write&& write) {
  PieceSink piece;
  {
    TextStream text(piece);
    write(text);
    text.flush();
    if (!text.all_written()) throw std::bad_alloc();
  }
  out.write(piece.bytes());
}

/// Writes `text` to `sink` with the text-mode line ends, without a buffer: for what must
/// go out when memory for a buffer cannot be had. False when the sink failed.
bool write_unbuffered(ByteSink& sink, std::string_view text) {
  bool written = true;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
    written = written && sink.write(text.substr(0, lf)) && sink.write("\r\n");
    text.remove_prefix(lf + 1);
  }
  return written && sink.write(text);
}

/// The message of an input that could not be read, also given when the memory a run
/// needs cannot be had; written past the stream's buffer when that cannot grow either.
void report_read_failure(TextStream& err_text, ByteSink& err) {
  try {
    write_read_failure(err_text);
  } catch (const std::bad_alloc&) {
    err_text.flush();
    write_unbuffered(err, kCannotReadMessage);
  }
}

/// Counts the run's input, showing the progress on the console when there is one.
CountStatus count_input(RunSettings& settings, const CountRequest& request, CountResults& results,
                        TextStream& err, bool err_is_console) {
  if (!err_is_console) return count_file(settings.input, request, results);
  ReadProgress progress{0};
  const ProgressLine line(err, progress, settings.input.size());
  return count_file(settings.input, request, results, &progress);
}

/// Everything between the banner and the final line end. False when the input could not
/// be read to its end: the row then holds the file-name cell alone, so that no count
/// of part of a file can pass for the file's.
bool write_outcome(std::span<const Argument> arguments, TextStream& out, TextStream& err,
                   bool err_is_console) {
  if (arguments.empty()) {
    write_usage(err);
    return true;
  }

  RunSettings settings;
  if (const ArgumentError error = parse_arguments(arguments, settings);
      error != ArgumentError::None) {
    write_argument_error(err, error);
    return true;
  }
  const std::optional<CountRequest> request = count_request(settings);
  if (!request) {
    write_usage(err);
    return true;
  }

  switch (settings.row_mode) {
    case RowMode::Header:
      write_whole(out, [&](TextStream& row) { write_header_row(row, *request); });
      return true;
    case RowMode::Data: {
      write_whole(out, [&](TextStream& row) { write_text_cell(row, settings.input_path); });
      if (settings.operand_count <= 1) {
        write_usage(err);
        return true;
      }
      CountResults results;
      if (count_input(settings, *request, results, err, err_is_console) ==
          CountStatus::ReadFailed) {
        write_read_failure(err);
        return false;
      }
      write_whole(out, [&](TextStream& row) { write_data_row(row, *request, results); });
      return true;
    }
    case RowMode::Unset:
      // No file to count: with or without comparison strings, say how to call it.
      write_usage(err);
      return true;
  }
  return true;
}

}  // namespace

int run(std::span<const Argument> arguments, ByteSink& out, ByteSink& err, bool err_is_console) {
  // The row is handed to `out` whole, so that a row known not to fit costs no byte.
  TextStream out_text(out, TextStream::Buffering::Whole);
  TextStream err_text(err);
  bool input_read = false;
  try {
    write_banner(err_text);
    input_read = write_outcome(arguments, out_text, err_text, err_is_console);
  } catch (const std::bad_alloc&) {
    // Memory the run needs (for its settings, the count, or the row) cannot be had: as
    // for a file that cannot be read, the row holds what whole cells it has, the file
    // name's at most, and no count of part of the file.
    report_read_failure(err_text, err);
  }
  // The line end goes out in the same write as the row, unless even its two bytes
  // cannot be had; the row is known to have arrived only once its last byte has left the
  // buffer.
  bool line_end_buffered = true;
  try {
    out_text.write("\n");
  } catch (const std::bad_alloc&) {
    line_end_buffered = false;
  }
  out_text.flush();
  const bool row_written =
      out_text.all_written() && (line_end_buffered || write_unbuffered(out, "\n"));
  if (!row_written) {
    // Part of a row left in a file would have the next appended row glued onto it.
    const Leftover leftover = out.take_back();
    try {
      write_output_failure(err_text);
      if (leftover == Leftover::PartialRow) write_partial_row_left(err_text);
    } catch (const std::bad_alloc&) {
      err_text.flush();
      write_unbuffered(err, kCannotWriteMessage);
      if (leftover == Leftover::PartialRow) write_unbuffered(err, kPartialRowLeftMessage);
    }
  }
  return input_read && row_written ? 0 : 1;
}

int run_without_memory(ByteSink& out, ByteSink& err) {
  write_unbuffered(err, "Quillstone - Ver");
  write_unbuffered(err, kVersion);
  write_unbuffered(err, "(");
  write_unbuffered(err, build_date());
  write_unbuffered(err, ")\r\n\n");
  write_unbuffered(err, kCannotReadMessage);
  if (!write_unbuffered(out, "\n")) write_unbuffered(err, kCannotWriteMessage);
  return 1;
}

}  // namespace quillstone
