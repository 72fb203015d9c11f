#include "cli/command_line.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillstone {

#ifdef _WIN32
namespace {

/// `text` in the ANSI code page with the system's own mapping, look-alikes included: the
/// bytes the program has always been given.
std::string in_code_page(std::wstring_view text) {
  if (text.empty()) return {};
  const int wide_size = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_ACP, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_ACP, 0, text.data(), wide_size, bytes.data(), size, nullptr, nullptr);
  }
  return bytes;
}

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// `text` in the ANSI code page, one character at a time, with ? for each character the
/// code page cannot hold: a name shown is then never a look-alike of another file's.
std::string in_code_page_or_question_mark(std::wstring_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    const bool pair =
        is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1]);
    const int units = pair ? 2 : 1;
    char converted[8];
    BOOL used_default = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data() + i, units,
                                           converted, sizeof converted, nullptr, &used_default);
    if (size > 0 && !used_default) {
      bytes.append(converted, static_cast<std::size_t>(size));
    } else {
      bytes += '?';
    }
    i += static_cast<std::size_t>(units);
  }
  return bytes;
}

bool names_a_file(std::wstring_view argument) { return argument.substr(0, 2) == L"-f"; }

}  // namespace

CommandLine command_line(int argc, wchar_t** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    line.texts.push_back(names_a_file(argument)
                             ? "-f" + in_code_page_or_question_mark(argument.substr(2))
                             : in_code_page(argument));
  }
  // The texts are complete, so the views into them stay valid.
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    const std::string& text = line.texts[static_cast<std::size_t>(i - 1)];
    line.arguments.push_back(names_a_file(argument) ? Argument(text, argument.substr(2))
                                                    : Argument(text));
  }
  return line;
}
#else
CommandLine command_line(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) line.arguments.emplace_back(std::string_view(argv[i]));
  return line;
}
#endif

}  // namespace quillstone
