/*
 * Writes a table's header cells and data cells under the same kCounterOff tests in the same order,
 * so that figures line up with their names; neither function ends the line, and the data row
 * starts after the Fname column.
 */
#include "report/rows.h"

#include <string>

#include "report/cells.h"
#include "report/shift_jis_texts.h"

namespace quillstone {

void write_header_row(TextStream& out, const RunSettings& settings, const CountResults& results) {
  write_text_cell(out, "Fname");
  if (results.max_run != kCounterOff) {
    write_text_cell(out, settings.patterns.first() + std::string(kConsecutiveLinesSuffix));
  }
  for (const std::string& pattern : settings.patterns.strings) write_text_cell(out, pattern);
  if (results.value_count != kCounterOff) {
    write_text_cell(out, "PnNum");
    write_text_cell(out, settings.marker);
  }
}

void write_data_row(TextStream& out, const RunSettings& settings, const CountResults& results) {
  if (results.max_run != kCounterOff) write_number_cell(out, results.max_run);
  for (int k = 0; k < settings.patterns.pattern_count(); ++k) {
    write_number_cell(out, results.occurrences[k]);
  }
  if (results.value_count != kCounterOff) {
    write_number_cell(out, results.value_count);
    // The values spread rightwards from the marker's column: three listed values end two cells
    // beyond the header, none ends one short.
    const int listed = results.values.used_slots();
    for (int slot = 0; slot < listed; ++slot) write_text_cell(out, results.values.shown(slot));
  }
}

}  // namespace quillstone
