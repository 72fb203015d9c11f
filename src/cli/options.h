#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/run_settings.h"

namespace quillstone {

/// Reads the arguments (the program path left out) in order into `settings`, opening
/// the file of each -f as it comes (by its wide name on Windows, when it has one). An argument is
/// an option when its first two bytes are -f, -h, -c, -p or -l, with the option's value in the same
/// argument; anything else is a comparison string. Stops at the first error, leaving later
/// arguments unexamined, and returns it.
ArgumentError parse_arguments(std::span<const Argument> arguments, RunSettings& settings);

/// The decimal number that `text` begins with: white space skipped, an optional sign,
/// digits up to the first non-digit; 0 without digits. A number beyond 64 bits stays
/// out of range (it saturates) instead of wrapping into range.
std::int64_t leading_number(std::string_view text);

}  // namespace quillstone
