#pragma once

#include "cli/fixed_texts.h"

namespace quillstone {

/// Whether the file descriptor (2 for standard error) is an interactive console or
/// terminal, not a file or a pipe.
bool is_console(int descriptor);

/// The character set the program's own texts take on the file descriptor: UTF-8 for a
/// Linux terminal whose locale (LC_CTYPE from the environment) is UTF-8; Shift_JIS
/// everywhere else, for files and pipes, whose readers expect the bytes they always got,
/// and on Windows, whose consoles show the code page's bytes.
TextCharset charset_shown(int descriptor);

}  // namespace quillstone
