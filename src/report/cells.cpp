#include "report/cells.h"

#include <cstring>

namespace quillstone {

void write_text_cell(TextStream& out, std::string_view text) {
  if (const void* zero = std::memchr(text.data(), 0, text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
  }
  out.write("=\"");
  out.write(text);
  out.write("\",");
}

void write_number_cell(TextStream& out, std::int64_t value) {
  out.write_number(value);
  out.write(",");
}

}  // namespace quillstone
