#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "cli/run_settings.h"
#include "count/count_results.h"

namespace quillstone {

/// The value bytes after one marker occurrence, zero-filled beyond the record's end.
using ValueCandidate = std::array<char, ValueTable::kMaxValueLength>;

/// Enters the first `length` bytes of `candidate` into the value table unless the value
/// is already listed, begins with a zero byte, or finds all slots taken.
void enter_value(const ValueCandidate& candidate, std::size_t length, CountResults& results);

/// Enters the value after every occurrence of the marker in `record` into the value
/// table: `value_length` bytes right after the marker, zero-filled beyond the record's
/// end. Overlapping marker occurrences all count.
/// Expects a non-empty marker and a value length of 1 to ValueTable::kMaxValueLength.
void collect_values(std::string_view record, const RunSettings& settings, CountResults& results);

}  // namespace quillstone
