#include "count/record_counter.h"

#include "count/record_search.h"
#include "count/value_collector.h"

namespace quillstone {
namespace {

class StringsAlone final : public StringCounter {
 public:
  explicit StringsAlone(const CountRequest& request) : request_(request) {}
  void add_matches(std::string_view text, CountResults& results) override {
    const auto& strings = request_.patterns.strings;
    for (std::size_t k = 0; k < strings.size(); ++k) {
      results.occurrences[k] += count_overlapping(text, strings[k]);
    }
  }

 private:
  const CountRequest& request_;
};

}  // namespace

void count_record(std::string_view record, const CountRequest& request, CountResults& results,
                  StringCounter& strings) {
  const std::string_view text = searchable_part(record);
  const std::int64_t first_before = results.occurrences[0];
  strings.add_matches(text, results);
  // A record holds string 1 when string 1 matches in it. An empty string 1 is held by
  // every record, as a C string search finds it at the start.
  if (request.patterns.first().empty() || results.occurrences[0] != first_before) {
    results.extend_run();
  } else {
    results.end_run();
  }
  if (request.values) collect_values(record, *request.values, results.values);
}

void count_record(std::string_view record, const CountRequest& request, CountResults& results) {
  StringsAlone strings(request);
  count_record(record, request, results, strings);
}

}  // namespace quillstone
