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
void count_input(RunSettings& settings, const CountRequest& request, CountResults& results,
                 TextStream& err, bool err_is_console) {
  if (!err_is_console) return count_file(settings.input, request, results);
  ReadProgress progress{0};
  const ProgressLine line(err, progress, settings.input.size());
  count_file(settings.input, request, results, &progress);
}

/// Everything between the banner and the final line end.
void write_outcome(std::span<const std::string_view> arguments, TextStream& out, TextStream& err,
                   bool err_is_console) {
  if (arguments.empty()) return write_usage(err);

  RunSettings settings;
  if (const ArgumentError error = parse_arguments(arguments, settings);
      error != ArgumentError::None) {
    return write_argument_error(err, error);
  }
  const std::optional<CountRequest> request = count_request(settings);
  if (!request) return write_usage(err);

  switch (settings.row_mode) {
    case RowMode::Header:
      return write_header_row(out, *request);
    case RowMode::Data: {
      write_text_cell(out, settings.input_path);
      if (settings.operand_count <= 1) return write_usage(err);
      CountResults results;
      count_input(settings, *request, results, err, err_is_console);
      return write_data_row(out, *request, results);
    }
    case RowMode::Unset:
      // No file to count: with or without comparison strings, say how to call it.
      return write_usage(err);
  }
}

}  // namespace

int run(std::span<const std::string_view> arguments, ByteSink& out, ByteSink& err,
        bool err_is_console) {
  TextStream out_text(out);
  TextStream err_text(err);
  write_banner(err_text);
  write_outcome(arguments, out_text, err_text, err_is_console);
  out_text.write("\n");
  return 0;
}

}  // namespace quillstone
