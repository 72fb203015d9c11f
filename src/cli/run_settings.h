#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "count/input_file.h"

namespace quillstone {

/// Which row a run writes.
enum class RowMode : std::int16_t { Unset = 0, Header = 1, Data = 2 };

/// Most comparison strings one run takes, as the usage text promises.
inline constexpr int kMaxPatterns = 20;

/// The comparison strings, decoded, in command-line order. Comparison string 1 is the
/// first; while none was given it is the empty string.
struct PatternList {
  std::vector<std::string> strings;

  int pattern_count() const { return static_cast<int>(strings.size()); }
  const std::string& first() const;
};

/// The parsed command line of one run.
struct RunSettings {
  std::string input_path;  ///< after the prefix of the last successful -f, as typed
  InputFile input;         ///< opened by the last successful -f
  RowMode row_mode = RowMode::Unset;
  int operand_count = 0;  ///< successful -f options plus comparison strings
  PatternList patterns;
  bool longest_run_wanted = false;  ///< -c
  bool values_wanted = false;       ///< -p
  bool marker_given = false;        ///< -l
  std::string marker;               ///< decoded text of the last -l
  std::int64_t value_length = 0;    ///< number of the last -p
};

}  // namespace quillstone
