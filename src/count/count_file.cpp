#include "count/count_file.h"

#include "count/cpu_count.h"
#include "count/range_counter.h"
#include "count/record_search.h"
#include "count/value_collector.h"

namespace quillstone {

void count_record(std::string_view record, const RunSettings& settings, CountResults& results) {
  const std::string_view text = searchable_part(record);

  if (text.find(settings.patterns.first()) != std::string_view::npos) {
    ++results.current_run;
  } else {
    results.end_run();
  }

  const auto& strings = settings.patterns.strings;
  for (std::size_t k = 0; k < strings.size(); ++k) {
    results.occurrences[k] += count_overlapping(text, strings[k]);
  }

  if (results.max_run != kCounterOff && results.max_run < results.current_run) {
    results.max_run = results.current_run;
  }

  if (results.value_count != kCounterOff) collect_values(record, settings, results);
}

void count_stream(ByteSource& source, const RunSettings& settings, CountResults& results,
                  std::size_t block_size, const SearchKernel& kernel) {
  BlockCounter(settings, results, block_size, kernel).count(source);
}

void count_file(RunSettings& settings, CountResults& results) {
  if (!settings.input.is_open()) return;
  const std::size_t ranges = ranges_for(settings.input.size(), usable_cpu_count());
  if (ranges > 1) {
    count_in_ranges(settings.input, settings, results, ranges);
  } else {
    count_stream(settings.input, settings, results);
  }
}

}  // namespace quillstone
