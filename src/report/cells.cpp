#include "report/cells.h"

#include "count/record_search.h"

namespace quillstone {

void write_text_cell(TextStream& out, std::string_view text) {
  out.write("=\"");
  out.write(before_zero_byte(text));
  out.write("\",");
}

void write_number_cell(TextStream& out, std::int64_t value) {
  out.write_number(value);
  out.write(",");
}

}  // namespace quillstone
