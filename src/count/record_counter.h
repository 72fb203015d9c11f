#pragma once

#include <string_view>

#include "count/count_request.h"
#include "count/count_results.h"

namespace quillstone {

/// How count_record finds the comparison strings in a record.
class StringCounter {
 public:
  /// Adds the matches of every comparison string in `text`, a record's searchable part,
  /// overlapping ones included, to the occurrence totals of `results`.
  virtual void add_matches(std::string_view text, CountResults& results) = 0;

 protected:
  ~StringCounter() = default;
};

/// Updates the counters for one record: the run of records holding comparison string 1,
/// the occurrence totals, the longest run, and the values after the marker when the
/// request collects them. This is the exact record-by-record rule that every faster
/// path must agree with. The strings are found by `strings`.
void count_record(std::string_view record, const CountRequest& request, CountResults& results,
                  StringCounter& strings);
/// count_record with each string searched alone by find_bytes.
void count_record(std::string_view record, const CountRequest& request, CountResults& results);

}  // namespace quillstone
