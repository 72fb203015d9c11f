#pragma once

#include <span>
#include <string_view>

#include "cli/command_line.h"
#include "report/byte_sink.h"

namespace quillstone {

/// One whole run: the banner, the arguments (the program path left out), then the
/// usage text, a header row or a data row, and the final line end. Rows go to `out`,
/// the banner and all messages to `err`, both with the text-mode line ends.
/// With `err_is_console`, a long count shows its progress on `err` while it lasts.
/// Returns the exit status: 0, or 1 when the input could not be read to its end or
/// standard output did not take the whole row; `out` is then asked to take back the part
/// it got, before the message, and a second message follows when part of it stays.
/// Standard error is written as well as it can be; a fault there changes neither the row
/// nor the status.
/// Memory that the run needs and cannot have (for its settings, its count, its row) ends
/// it as an input that cannot be read does: that message, a row of the whole cells
/// written so far (the file name's at most), and status 1.
int run(std::span<const Argument> arguments, ByteSink& out, ByteSink& err,
        bool err_is_console = false);

/// A run that cannot have the memory to read its own command line: the banner, the
/// message of an input that cannot be read, the line end alone, and status 1, written
/// without any buffer.
int run_without_memory(ByteSink& out, ByteSink& err);

}  // namespace quillstone
