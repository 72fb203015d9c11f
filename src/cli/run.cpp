#include "cli/run.h"

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/rows.h"
#include "cli/run_settings.h"
#include "count/count_file.h"
#include "count/count_results.h"
#include "report/cells.h"
#include "report/text_stream.h"

namespace quillstone {
namespace {

/// Everything between the banner and the final line end.
void write_outcome(std::span<const std::string_view> arguments, TextStream& out, TextStream& err) {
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
      count_file(settings.input, *request, results);
      return write_data_row(out, *request, results);
    }
    case RowMode::Unset:
      // No file to count: with or without comparison strings, say how to call it.
      return write_usage(err);
  }
}

}  // namespace

int run(std::span<const std::string_view> arguments, ByteSink& out, ByteSink& err) {
  TextStream out_text(out);
  TextStream err_text(err);
  write_banner(err_text);
  write_outcome(arguments, out_text, err_text);
  out_text.write("\n");
  return 0;
}

}  // namespace quillstone
