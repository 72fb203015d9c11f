#pragma once

#include <cstdint>
#include <string_view>

#include "report/text_stream.h"

namespace quillstone {

/// A text cell, ="text", : a spreadsheet formula that yields the text, so a sheet keeps
/// it as text (leading zeros, dates). The text goes in up to its first zero byte and is
/// not escaped: existing sheets and scripts read the cells this way.
void write_text_cell(TextStream& out, std::string_view text);

/// A number cell: the value in decimal and a comma.
void write_number_cell(TextStream& out, std::int64_t value);

}  // namespace quillstone
