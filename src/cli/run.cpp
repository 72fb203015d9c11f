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

/// Standard error: the stream the messages go through, and its sink, which takes them
/// past the stream's buffer when that cannot grow.
struct ErrorOutput {
  MessageStream messages;
  ByteSink& sink;
};

/// write_message, or the message unbuffered when memory for the buffer cannot be had.
void report(const ErrorOutput& err, const FixedText& message) {
  try {
    write_message(err.messages, message);
  } catch (const std::bad_alloc&) {
    err.messages.text.flush();
    write_unbuffered(err.sink, message.in(err.messages.charset));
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

/// A call the program cannot answer: how to call it instead.
int misused(MessageStream err) {
  write_usage(err);
  return kMisused;
}

/// Everything between the banner and the final line end; returns the run's status. A
/// file not read to its end leaves the row with the file-name cell alone, so that no
/// count of part of a file can pass for the file's.
int write_outcome(std::span<const Argument> arguments, TextStream& out, MessageStream err,
                  bool err_is_console) {
  // Called with nothing, the usage text is the answer asked for.
  if (arguments.empty()) {
    write_usage(err);
    return kDone;
  }

  RunSettings settings;
  if (const ArgumentError error = parse_arguments(arguments, settings);
      error != ArgumentError::None) {
    write_argument_error(err, error);
    return error == ArgumentError::TooManyPatterns ? kMisused : kFailed;
  }
  const std::optional<CountRequest> request = count_request(settings);
  if (!request) return misused(err);

  switch (settings.row_mode) {
    case RowMode::Header:
      write_whole(out, [&](TextStream& row) { write_header_row(row, *request); });
      return kDone;
    case RowMode::Data: {
      write_whole(out, [&](TextStream& row) { write_text_cell(row, settings.input_path); });
      if (settings.operand_count <= 1) return misused(err);
      CountResults results;
      if (count_input(settings, *request, results, err.text, err_is_console) ==
          CountStatus::ReadFailed) {
        write_message(err, kCannotReadMessage);
        return kFailed;
      }
      write_whole(out, [&](TextStream& row) { write_data_row(row, *request, results); });
      return kDone;
    }
    case RowMode::Unset:
      // No file to count: with or without comparison strings, say how to call it.
      return misused(err);
  }
  return kDone;
}

/// Hands the rest of standard output over; when it did not all arrive (or its line end,
/// `line_end_lost`), takes back what did and says so. Returns `status`, or kFailed for a
/// run that had gone well so far.
int finish(int status, ByteSink& out, TextStream& out_text, const ErrorOutput& err,
           bool line_end_lost = false) {
  // What was written is known to have arrived only once its last byte has left the buffer.
  out_text.flush();
  if (out_text.all_written() && !line_end_lost) return status;
  // Part of a row left in a file would have the next appended row glued onto it.
  const Leftover leftover = out.take_back();
  report(err, kCannotWriteMessage);
  if (leftover == Leftover::PartialRow) report(err, kPartialRowLeftMessage);
  return status == kDone ? kFailed : status;
}

/// Whether the arguments ask for the usage text or the version alone.
bool asks_for_help(std::span<const Argument> arguments) {
  return arguments.size() == 1 && arguments[0].text == "--help";
}
bool asks_for_version(std::span<const Argument> arguments) {
  return arguments.size() == 1 && arguments[0].text == "--version";
}

/// The row's line end, in the same write as the row unless even its two bytes cannot be
/// had; true when it was lost.
bool end_row(ByteSink& out, TextStream& out_text) {
  try {
    out_text.write("\n");
    return false;
  } catch (const std::bad_alloc&) {
    out_text.flush();
    return out_text.all_written() && !write_unbuffered(out, "\n");
  }
}

}  // namespace

int run(std::span<const Argument> arguments, ByteSink& out, ByteSink& err,
        const Consoles& consoles) {
  // The row is handed to `out` whole, so that a row known not to fit costs no byte.
  TextStream out_text(out, TextStream::Buffering::Whole);
  TextStream err_text(err);
  const ErrorOutput err_output{{err_text, consoles.err_charset}, err};
  const MessageStream& err_messages = err_output.messages;
  const bool asked_alone = asks_for_help(arguments) || asks_for_version(arguments);
  int status = kDone;
  try {
    // Asked alone, they answer on standard output: no banner, no row, so no row's line end.
    if (asks_for_help(arguments)) write_usage({out_text, consoles.out_charset});
    if (asks_for_version(arguments)) write_version({out_text, consoles.out_charset});
    if (asked_alone) return finish(kDone, out, out_text, err_output);
    write_banner(err_messages);
    status = write_outcome(arguments, out_text, err_messages, consoles.err_is_console);
  } catch (const std::bad_alloc&) {
    // Memory the run needs (for its settings, the count, or the row) cannot be had: as
    // for a file that cannot be read, the row holds what whole cells it has, the file
    // name's at most, and no count of part of the file.
    report(err_output, kCannotReadMessage);
    if (asked_alone) return finish(kFailed, out, out_text, err_output);
    status = kFailed;
  }
  // Every run writes one line, so that rows appended to a file stay one per run.
  const bool line_end_lost = end_row(out, out_text);
  return finish(status, out, out_text, err_output, line_end_lost);
}

int run_without_memory(ByteSink& out, ByteSink& err, TextCharset err_charset) {
  write_unbuffered(err, "Quillstone - Ver");
  write_unbuffered(err, kVersion);
  write_unbuffered(err, "(");
  write_unbuffered(err, build_date());
  write_unbuffered(err, ")\r\n\n");
  write_unbuffered(err, kCannotReadMessage.in(err_charset));
  if (!write_unbuffered(out, "\n")) write_unbuffered(err, kCannotWriteMessage.in(err_charset));
  return kFailed;
}

}  // namespace quillstone
