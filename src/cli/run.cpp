#include "cli/run.h"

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
      write_header_row(out, *request);
      return kDone;
    case RowMode::Data: {
      write_text_cell(out, settings.input_path);
      if (settings.operand_count <= 1) return misused(err);
      CountResults results;
      if (count_input(settings, *request, results, err.text, err_is_console) ==
          CountStatus::ReadFailed) {
        write_message(err, kCannotReadMessage);
        return kFailed;
      }
      write_data_row(out, *request, results);
      return kDone;
    }
    case RowMode::Unset:
      // No file to count: with or without comparison strings, say how to call it.
      return misused(err);
  }
  return kDone;
}

/// Hands the rest of standard output over; when it did not all arrive, takes back what
/// did and says so. Returns `status`, or kFailed for a run that had gone well so far.
int finish(int status, ByteSink& out, TextStream& out_text, MessageStream err) {
  // What was written is known to have arrived only once its last byte has left the buffer.
  out_text.flush();
  if (out_text.all_written()) return status;
  // Part of a row left in a file would have the next appended row glued onto it.
  const Leftover leftover = out.take_back();
  write_message(err, kCannotWriteMessage);
  if (leftover == Leftover::PartialRow) write_message(err, kPartialRowLeftMessage);
  return status == kDone ? kFailed : status;
}

}  // namespace

int run(std::span<const Argument> arguments, ByteSink& out, ByteSink& err,
        const Consoles& consoles) {
  // The row is handed to `out` whole, so that a row known not to fit costs no byte.
  TextStream out_text(out, TextStream::Buffering::Whole);
  TextStream err_text(err);
  const MessageStream err_messages{err_text, consoles.err_charset};
  // Asked alone, they answer on standard output: no banner, no row, so no row's line end.
  if (arguments.size() == 1 && arguments[0].text == "--help") {
    write_usage({out_text, consoles.out_charset});
    return finish(kDone, out, out_text, err_messages);
  }
  if (arguments.size() == 1 && arguments[0].text == "--version") {
    write_version({out_text, consoles.out_charset});
    return finish(kDone, out, out_text, err_messages);
  }

  write_banner(err_messages);
  const int status = write_outcome(arguments, out_text, err_messages, consoles.err_is_console);
  // Every run writes one line, so that rows appended to a file stay one per run.
  out_text.write("\n");
  return finish(status, out, out_text, err_messages);
}

}  // namespace quillstone
