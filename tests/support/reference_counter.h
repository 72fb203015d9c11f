#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillstone::testing {

/// What a run counts, in plain terms, for comparing the engine with the reference.
struct PlainCounts {
  std::vector<std::int64_t> totals;
  std::int64_t max_run = -1;        ///< -1 without -c
  std::int64_t value_count = -1;    ///< -1 without -p
  std::vector<std::string> values;  ///< each slot's full value bytes
  bool read_failed = false;         ///< the engine said a read failed; never so in memory

  bool operator==(const PlainCounts&) const = default;
};

struct PlainOptions {
  std::vector<std::string> patterns;
  bool longest_run = false;
  bool values = false;
  std::string marker;
  int value_length = 0;
};

/// The counting rules done the obvious way, independent of the program's engine: text-mode
/// translation of the whole input, records of at most 1024 bytes, a find loop per string.
PlainCounts reference_count(const std::string& input, const PlainOptions& options);

}  // namespace quillstone::testing
