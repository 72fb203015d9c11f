#include "report/cells.h"

#include <cstring>

namespace quillstone {
namespace {

/// `text` up to its first zero byte, where a C string would end: the bytes a cell shows.
std::string_view before_zero_byte(std::string_view text) {
  const void* zero = std::memchr(text.data(), 0, text.size());
  return zero ? text.substr(0,
                            static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()))
              : text;
}

}  // namespace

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
