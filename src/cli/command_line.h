#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillstone {

/// One command-line argument, the way the run reads it.
struct Argument {
  // Implicit: on POSIX, and in tests, an argument is its bytes.
  Argument(std::string_view bytes) : text(bytes) {}  // NOLINT(google-explicit-constructor)
  Argument(std::string_view bytes, std::wstring_view name) : text(bytes), file_name(name) {}

  /// The bytes that options, comparison strings and cells are made of; on Windows the
  /// argument in the ANSI code page.
  std::string_view text;
  /// On Windows, for an argument that starts with -f: the name after -f as typed, which
  /// opens the file even where the code page lacks one of its characters. Empty
  /// elsewhere, where the text after -f names the file.
  std::wstring_view file_name;
};

/// The process's arguments, the program path left out, and the converted texts they view.
struct CommandLine {
  std::vector<std::string> texts;
  std::vector<Argument> arguments;
};

#ifdef _WIN32
/// From the wide arguments: each one in the ANSI code page as the system converts the
/// command line, so comparison strings and the marker keep the bytes they always had;
/// an -f argument instead writes each character the code page cannot hold as ?, never as
/// a look-alike (é is not e), and keeps its wide name to open the file by.
CommandLine command_line(int argc, wchar_t** argv);
#else
/// The arguments as the bytes they are.
CommandLine command_line(int argc, char** argv);
#endif

}  // namespace quillstone
