#pragma once

namespace quillstone {

/// Whether the file descriptor (2 for standard error) is an interactive console or
/// terminal, not a file or a pipe.
bool is_console(int descriptor);

}  // namespace quillstone
