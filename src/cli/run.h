#pragma once

#include <span>
#include <string_view>

#include "report/byte_sink.h"

namespace quillstone {

/// One whole run: the banner, the arguments (the program path left out), then the
/// usage text, a header row or a data row, and the final line end. Rows go to `out`,
/// the banner and all messages to `err`, both with the text-mode line ends.
/// With `err_is_console`, a long count shows its progress on `err` while it lasts.
/// Returns the exit status, which is 0 on every path: messages are the only report.
int run(std::span<const std::string_view> arguments, ByteSink& out, ByteSink& err,
        bool err_is_console = false);

}  // namespace quillstone
