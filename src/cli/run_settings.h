#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "count/count_request.h"
#include "io/input_file.h"

namespace quillstone {

/// Which row a run writes.
enum class RowMode : std::int16_t { Unset = 0, Header = 1, Data = 2 };

/// The parsed command line of one run, each option as it was given.
struct RunSettings {
  std::string input_path;  ///< after the prefix of the last successful -f, as typed (on
                           ///< Windows in the code page, ? for a character it lacks)
  InputFile input;         ///< opened by the last successful -f
  RowMode row_mode = RowMode::Unset;
  int operand_count = 0;  ///< successful -f options plus comparison strings
  PatternList patterns;
  bool longest_run_wanted = false;           ///< -c
  std::optional<std::string> marker;         ///< decoded text of the last -l
  std::optional<std::int64_t> value_length;  ///< number of the last -p
};

/// What the run asks the count for, or nothing when -p cannot be carried out: it needs
/// a non-empty marker to look for and a length that fits a value slot.
std::optional<CountRequest> count_request(const RunSettings& settings);

}  // namespace quillstone
