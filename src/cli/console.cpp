#include "cli/console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifdef __linux__
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>
#endif

namespace quillstone {
namespace {

#ifdef __linux__
/// Whether the environment's LC_CTYPE locale writes UTF-8. The program's locale is put
/// back as it was, so that nothing else the run does reads text differently.
bool locale_is_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;  // unknown: left unchanged
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}
#endif

}  // namespace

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

TextCharset terminal_charset() {
#ifdef __linux__
  if (locale_is_utf8()) return TextCharset::Utf8;
#endif
  return TextCharset::Cp932;
}

}  // namespace quillstone
