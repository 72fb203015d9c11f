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
      write_header_row(out, *request);
      return true;
    case RowMode::Data: {
      write_text_cell(out, settings.input_path);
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
      write_data_row(out, *request, results);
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
  write_banner(err_text);
  const bool input_read = write_outcome(arguments, out_text, err_text, err_is_console);
  out_text.write("\n");
  // The row is known to have arrived only once its last byte has left the buffer.
  out_text.flush();
  const bool row_written = out_text.all_written();
  if (!row_written) {
    // Part of a row left in a file would have the next appended row glued onto it.
    const Leftover leftover = out.take_back();
    write_output_failure(err_text);
    if (leftover == Leftover::PartialRow) write_partial_row_left(err_text);
  }
  return input_read && row_written ? 0 : 1;
}

}  // namespace quillstone
