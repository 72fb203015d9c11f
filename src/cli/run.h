#pragma once

#include <span>
#include <string_view>

#include "cli/command_line.h"
#include "cli/fixed_texts.h"
#include "report/byte_sink.h"

namespace quillstone {

/// The exit statuses.
enum ExitStatus : int {
  kDone = 0,    ///< the row was written, or the call asked for the usage text or the version
  kFailed = 1,  ///< no file to count, a file not read to its end, or a row not written
  kMisused = 2  ///< a call the program cannot answer: the usage text instead of a row
};

/// What the run knows of the two streams' readers.
struct Consoles {
  bool err_is_console = false;                   ///< a long count shows its progress on err
  TextCharset out_charset = TextCharset::Cp932;  ///< for the usage text of --help
  TextCharset err_charset = TextCharset::Cp932;  ///< for the banner, usage text and messages
};

/// One whole run: the banner, the arguments (the program path left out), then the
/// usage text, a header row or a data row, and the final line end. Rows go to `out`,
/// the banner and all messages to `err`, both with the text-mode line ends. The one
/// argument --help instead writes the usage text, and --version the banner's first line,
/// to `out` alone, without a row's line end.
/// With `consoles.err_is_console`, a long count shows its progress on `err` while it lasts.
/// Returns the exit status (see ExitStatus); when standard output did not take all it was
/// given, `out` is asked to take back the part it got, before the message, and a second
/// message follows when part of it stays. Standard error is written as well as it can be;
/// a fault there changes neither the row nor the status.
/// Memory that the run needs and cannot have (for its settings, its count, its row) ends
/// it as an input that cannot be read does: that message, a row of the whole cells
/// written so far (the file name's at most), and status 1.
int run(std::span<const Argument> arguments, ByteSink& out, ByteSink& err,
        const Consoles& consoles = {});

/// A run that cannot have the memory to read its own command line: the banner, the
/// message of an input that cannot be read, the line end alone, and status 1, written
/// without any buffer.
int run_without_memory(ByteSink& out, ByteSink& err, TextCharset err_charset = TextCharset::Cp932);

}  // namespace quillstone
