#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/text_stream.h"

namespace quillstone {

/// The text a text cell shows for `text`: up to its first zero byte, CR or LF, so that a
/// row stays one line, and with `?` for each Shift_JIS lead byte that has no valid second
/// byte after it, so that no cell ends inside a character. Pairs are read from the first
/// byte on; valid Shift_JIS text comes back unchanged.
std::string cell_text(std::string_view text);

/// A text cell, ="text", : a spreadsheet formula that yields cell_text(text), so a sheet
/// keeps it as text (leading zeros, dates). A text without a comma or a double quote goes
/// in exactly so, as existing sheets and scripts read it; one that holds either is a
/// quoted CSV field whose formula doubles the text's quotes, "=""x""""y""", for x"y.
void write_text_cell(TextStream& out, std::string_view text);

/// A number cell: the value in decimal and a comma.
void write_number_cell(TextStream& out, std::int64_t value);

}  // namespace quillstone
