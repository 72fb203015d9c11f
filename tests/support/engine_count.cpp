#include "support/engine_count.h"

#include "count/byte_source.h"
#include "count/count_file.h"
#include "count/range_counter.h"

namespace quillstone::testing {

PlainCounts engine_count(const std::string& input, const PlainOptions& options, Way way,
                         const SearchKernel& kernel) {
  RunSettings settings;
  settings.patterns.strings = options.patterns;
  settings.longest_run_wanted = options.longest_run;
  settings.values_wanted = options.values;
  settings.marker_given = options.values;
  settings.marker = options.marker;
  settings.value_length = options.value_length;
  CountResults results = CountResults::for_run(settings);
  if (way.ranges == 1) {
    MemorySource source(input);
    count_stream(source, settings, results, way.block_size, kernel);
  } else {
    const MemoryFile file(input);
    count_in_ranges(file, settings, results, way.ranges, way.block_size, kernel);
  }

  PlainCounts counts;
  for (std::size_t k = 0; k < options.patterns.size(); ++k) {
    counts.totals.push_back(results.occurrences[k]);
  }
  counts.max_run = results.max_run;
  counts.value_count = results.value_count;
  for (int slot = 0; slot < results.values.used_slots(); ++slot) {
    counts.values.emplace_back(results.values.slots[slot].data(),
                               static_cast<std::size_t>(options.value_length));
  }
  return counts;
}

}  // namespace quillstone::testing
