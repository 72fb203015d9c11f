#include "cli/rows.h"

#include <string>
#include <string_view>

#include "cli/shift_jis_texts.h"
#include "report/cells.h"

namespace quillstone {
namespace {

/// A value up to its first CR or LF. A value may take in its record's line end, and a
/// row must stay one line, or a sheet reads the rest of it as the next row.
std::string_view on_one_line(std::string_view value) {
  return value.substr(0, value.find_first_of("\r\n"));
}

}  // namespace

void write_header_row(TextStream& out, const CountRequest& request) {
  write_text_cell(out, "Fname");
  if (request.longest_run) {
    write_text_cell(out, request.patterns.first() + std::string(kConsecutiveLinesSuffix));
  }
  for (const std::string& pattern : request.patterns.strings) write_text_cell(out, pattern);
  if (request.values) {
    write_text_cell(out, "PnNum");
    write_text_cell(out, request.values->marker);
  }
}

void write_data_row(TextStream& out, const CountRequest& request, const CountResults& results) {
  if (request.longest_run) write_number_cell(out, results.max_run);
  for (int k = 0; k < request.patterns.pattern_count(); ++k) {
    write_number_cell(out, results.occurrences[k]);
  }
  if (request.values) {
    const int listed = results.value_count();
    write_number_cell(out, listed);
    for (int slot = 0; slot < listed; ++slot)
      write_text_cell(out, on_one_line(results.values.shown(slot)));
  }
}

}  // namespace quillstone
