#pragma once

#include "cli/fixed_texts.h"

namespace quillstone {

/// Whether the file descriptor (2 for standard error) is an interactive console or
/// terminal, not a file or a pipe.
bool is_console(int descriptor);

/// The character set the program's own texts take at a terminal: UTF-8 on Linux where
/// the locale (LC_CTYPE from the environment) is UTF-8; Shift_JIS everywhere else, and on
/// Windows, whose consoles show the code page's bytes. Files and pipes always get
/// Shift_JIS, as their readers expect the bytes they always got.
TextCharset terminal_charset();

}  // namespace quillstone
