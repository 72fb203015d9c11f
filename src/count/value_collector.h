#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "count/count_request.h"
#include "count/count_results.h"

namespace quillstone {

/// The value bytes after one marker occurrence, zero-filled beyond the record's end.
using ValueCandidate = std::array<char, ValueTable::kMaxValueLength>;

/// Enters the first `length` bytes of `candidate` into `table` unless the value is
/// already listed, begins with a zero byte, or finds all slots taken.
void enter_value(const ValueCandidate& candidate, std::size_t length, ValueTable& table);

/// Enters the value after every occurrence of the marker in `record` into `table`: the
/// request's length of bytes right after the marker, zero-filled beyond the record's end.
/// Overlapping marker occurrences all count.
void collect_values(std::string_view record, const ValueRequest& request, ValueTable& table);

}  // namespace quillstone
