#include "cli/run.h"

#include "cli/messages.h"
#include "cli/options.h"
#include "cli/run_settings.h"
#include "count/count_file.h"
#include "count/count_results.h"
#include "report/cells.h"
#include "report/rows.h"
#include "report/text_stream.h"

namespace quillstone {
namespace {

/// -p needs a marker to look for and a length that fits a value slot.
bool value_options_usable(const RunSettings& settings) {
  return settings.marker_given && !settings.marker.empty() && settings.value_length >= 1 &&
         settings.value_length <= ValueTable::kMaxValueLength;
}

/// Everything between the banner and the final line end.
void write_outcome(std::span<const std::string_view> arguments, TextStream& out, TextStream& err) {
  if (arguments.empty()) return write_usage(err);

  RunSettings settings;
  if (const ArgumentError error = parse_arguments(arguments, settings);
      error != ArgumentError::None) {
    return write_argument_error(err, error);
  }
  if (settings.values_wanted && !value_options_usable(settings)) return write_usage(err);

  CountResults results = CountResults::for_run(settings);
  switch (settings.row_mode) {
    case RowMode::Header:
      return write_header_row(out, settings, results);
    case RowMode::Data:
      write_text_cell(out, settings.input_path);
      if (settings.operand_count <= 1) return write_usage(err);
      count_file(settings, results);
      return write_data_row(out, settings, results);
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
