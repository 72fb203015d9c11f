/*
 * Turns the arguments into run settings in one pass from left to right, choosing by the first two
 * bytes of each. The branches write into the same settings, so order counts: a later -p or -l
 * replaces the earlier one, and the last of -f and -h decides which row is written. The first
 * error ends the pass, with what was set before it left in place.
 */
#include "cli/options.h"

#include <limits>
#include <string>

#include "cli/escapes.h"

namespace quillstone {
namespace {

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

InputFile open_named(const std::string& typed, [[maybe_unused]] std::wstring_view wide_name) {
#ifdef _WIN32
  if (!wide_name.empty()) return InputFile::open(std::wstring(wide_name));
#endif
  return InputFile::open(typed);
}

ArgumentError open_input(std::string_view path, std::wstring_view wide_name,
                         RunSettings& settings) {
  if (path.empty()) return ArgumentError::MissingFileName;
  std::string typed(path);
  // Opened into a local, so a failed open leaves the settings as they were.
  InputFile file = open_named(typed, wide_name);
  if (!file.is_open()) return ArgumentError::CannotOpenFile;
  settings.input = std::move(file);  // closes the file of an earlier -f
  settings.input_path = std::move(typed);
  settings.row_mode = RowMode::Data;
  ++settings.operand_count;
  return ArgumentError::None;
}

ArgumentError add_pattern(std::string_view argument, RunSettings& settings) {
  // Tested before the push, so a push here never takes the list past kMaxPatterns.
  if (settings.patterns.pattern_count() == kMaxPatterns) return ArgumentError::TooManyPatterns;
  settings.patterns.strings.push_back(decode_escapes(argument));
  ++settings.operand_count;
  return ArgumentError::None;
}

ArgumentError apply_argument(const Argument& given, RunSettings& settings) {
  const std::string_view argument = given.text;
  const std::string_view prefix = argument.substr(0, 2);
  // -p alone yields an empty value, read as length 0, which count_request refuses.
  const std::string_view value = argument.size() > 2 ? argument.substr(2) : std::string_view();
  if (prefix == "-f") return open_input(value, given.file_name, settings);
  if (prefix == "-h") {
    settings.row_mode = RowMode::Header;
  } else if (prefix == "-c") {
    settings.longest_run_wanted = true;
  } else if (prefix == "-p") {
    settings.value_length = leading_number(value);
  } else if (prefix == "-l") {
    settings.marker = decode_escapes(value);
  } else {
    return add_pattern(argument, settings);
  }
  return ArgumentError::None;
}

}  // namespace

std::int64_t leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr auto kLimit = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying, which could overflow: at 922337203685477580 a further 7 still fits
    // exactly, while 8 gives kLimit, and later digits then leave it there.
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  // Cannot overflow, as the magnitude is at most kLimit.
  return negative ? -magnitude : magnitude;
}

ArgumentError parse_arguments(std::span<const Argument> arguments, RunSettings& settings) {
  for (const Argument& argument : arguments) {
    if (const ArgumentError error = apply_argument(argument, settings);
        error != ArgumentError::None)
      return error;
  }
  return ArgumentError::None;
}

}  // namespace quillstone
