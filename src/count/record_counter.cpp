#include "count/record_counter.h"

#include "count/record_search.h"
#include "count/value_collector.h"

namespace quillstone {

void count_record(std::string_view record, const CountRequest& request, CountResults& results) {
  const std::string_view text = searchable_part(record);

  if (find_bytes(text, request.patterns.first()) != std::string_view::npos) {
    results.extend_run();
  } else {
    results.end_run();
  }

  const auto& strings = request.patterns.strings;
  for (std::size_t k = 0; k < strings.size(); ++k) {
    results.occurrences[k] += count_overlapping(text, strings[k]);
  }

  if (request.values) collect_values(record, *request.values, results.values);
}

}  // namespace quillstone
