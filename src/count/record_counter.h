#pragma once

#include <string_view>

#include "count/count_request.h"
#include "count/count_results.h"

namespace quillstone {

/// Updates the counters for one record: the run of records holding comparison string 1,
/// the occurrence totals, the longest run, and the values after the marker when the
/// request collects them. This is the exact record-by-record rule that every faster
/// path must agree with.
void count_record(std::string_view record, const CountRequest& request, CountResults& results);

}  // namespace quillstone
