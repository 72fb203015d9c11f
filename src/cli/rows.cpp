#include "cli/rows.h"

#include <string>
#include <string_view>

#include "cli/fixed_texts.h"
#include "report/cells.h"

namespace quillstone {

void write_header_row(TextStream& out, const CountRequest& request) {
  write_text_cell(out, "Fname");
  if (request.longest_run) {
    // Comparison string 1 as its own header cell shows it, so that a lone lead byte at
    // its end cannot pair with the suffix's first byte.
    write_text_cell(out,
                    cell_text(request.patterns.first()) + std::string(kConsecutiveLinesSuffix));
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
    for (int slot = 0; slot < listed; ++slot) write_text_cell(out, results.values.shown(slot));
  }
}

}  // namespace quillstone
