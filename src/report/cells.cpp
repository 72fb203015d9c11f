#include "report/cells.h"

namespace quillstone {
namespace {

bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_second_byte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

/// `text` with every double quote doubled, as both a formula's string and a CSV field
/// write the quotes they hold.
std::string with_quotes_doubled(std::string_view text) {
  std::string doubled;
  doubled.reserve(text.size() + 2);
  for (const char byte : text) {
    doubled += byte;
    if (byte == '"') doubled += '"';
  }
  return doubled;
}

}  // namespace

std::string cell_text(std::string_view text) {
  text = text.substr(0, text.find_first_of(std::string_view("\0\r\n", 3)));
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!is_lead_byte(byte)) {
      shown += text[i];
    } else if (i + 1 < text.size() && is_second_byte(static_cast<unsigned char>(text[i + 1]))) {
      shown += text.substr(i, 2);
      ++i;
    } else {
      shown += '?';
    }
  }
  return shown;
}

void write_text_cell(TextStream& out, std::string_view text) {
  const std::string shown = cell_text(text);
  // 0x22 and 0x2C are never the second byte of a Shift_JIS character, so a byte test
  // finds exactly the quotes and commas a spreadsheet sees.
  if (shown.find_first_of(",\"") == std::string::npos) {
    out.write("=\"");
    out.write(shown);
    out.write("\",");
    return;
  }
  out.write("\"");
  out.write(with_quotes_doubled("=\"" + with_quotes_doubled(shown) + "\""));
  out.write("\",");
}

void write_number_cell(TextStream& out, std::int64_t value) {
  out.write_number(value);
  out.write(",");
}

}  // namespace quillstone
