/*
 * Runs an in-memory input through the counter, as one stream or in ranges, and flattens either
 * result into the same PlainCounts.
 */
#include "support/engine_count.h"

#include "count/count_file.h"
#include "count/range_counter.h"
#include "support/memory_source.h"

namespace quillstone::testing {

PlainCounts engine_count(const std::string& input, const PlainOptions& options, Way way,
                         const SearchKernel& kernel) {
  CountRequest request;
  request.patterns.strings = options.patterns;
  request.longest_run = options.longest_run;
  if (options.values) {
    request.values = ValueRequest{options.marker, static_cast<std::size_t>(options.value_length)};
  }
  CountResults results;
  CountStatus status = CountStatus::Counted;
  // Exactly 1 takes the stream path; any other value, 0 included, goes to count_in_ranges.
  if (way.ranges == 1) {
    MemorySource source(input);
    status = count_stream(source, request, results, way.block_size, kernel);
  } else {
    const MemoryFile file(input);
    status = count_in_ranges(file, request, results, way.ranges, way.block_size, kernel);
  }

  PlainCounts counts;
  // The fields below are filled in even after a failed read, so check this one first.
  counts.read_failed = status == CountStatus::ReadFailed;
  for (std::size_t k = 0; k < options.patterns.size(); ++k) {
    counts.totals.push_back(results.occurrences[k]);
  }
  // -1 means not requested, which keeps it apart from a real count of 0.
  counts.max_run = options.longest_run ? results.max_run : -1;
  counts.value_count = options.values ? results.value_count() : -1;
  // The explicit length keeps zero bytes inside a value.
  for (int slot = 0; slot < results.values.used_slots(); ++slot) {
    counts.values.emplace_back(results.values.slots[slot].data(),
                               static_cast<std::size_t>(options.value_length));
  }
  return counts;
}

}  // namespace quillstone::testing
