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
int run(std::span<const Argument> arguments, ByteSink& out, ByteSink& err,
        bool err_is_console = false);

}  // namespace quillstone
