#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillstone {

/// Most comparison strings one count takes.
inline constexpr int kMaxPatterns = 20;

/// The comparison strings, decoded, in command-line order. Comparison string 1 is the
/// first; while none was given it is the empty string.
struct PatternList {
  std::vector<std::string> strings;

  int pattern_count() const { return static_cast<int>(strings.size()); }
  const std::string& first() const;
};

/// What to collect after each occurrence of a marker: the `length` bytes that follow it.
struct ValueRequest {
  std::string marker;      ///< never empty
  std::size_t length = 1;  ///< 1 to ValueTable::kMaxValueLength
};

/// Everything a count needs to know, and nothing of how it was asked for.
struct CountRequest {
  PatternList patterns;
  bool longest_run = false;            ///< follow the runs of records holding string 1
  std::optional<ValueRequest> values;  ///< collect the values after a marker
};

}  // namespace quillstone
