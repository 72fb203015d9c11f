#pragma once

#include <string_view>

#include "cli/run_settings.h"
#include "count/count_results.h"

namespace quillstone {

/// Enters the value after every occurrence of the marker in `record` into the value
/// table: `value_length` bytes right after the marker, zero-filled beyond the record's
/// end. Overlapping marker occurrences all count. A value already listed, a value whose
/// first byte is 0, and any value once all slots are taken, change nothing.
/// Expects a non-empty marker and a value length of 1 to ValueTable::kMaxValueLength.
void collect_values(std::string_view record, const RunSettings& settings, CountResults& results);

}  // namespace quillstone
