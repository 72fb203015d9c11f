#include "cli/console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quillstone {

bool is_console(int descriptor) {
#ifdef _WIN32
  // _isatty is true for any character device, NUL included; a console has a mode.
  // The C runtime gives the handle as an integer: NOLINTNEXTLINE(performance-no-int-to-ptr)
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
#else
  return ::isatty(descriptor) == 1;
#endif
}

}  // namespace quillstone
