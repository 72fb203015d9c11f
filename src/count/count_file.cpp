#include "count/count_file.h"

#include "count/cpu_count.h"
#include "count/range_counter.h"

namespace quillstone {

CountStatus count_stream(ByteSource& source, const CountRequest& request, CountResults& results,
                         std::size_t block_size, const SearchKernel& kernel) {
  BlockCounter counter(request, results, block_size, kernel);
  counter.count(source);
  return counter.read_failed() ? CountStatus::ReadFailed : CountStatus::Counted;
}

CountStatus count_file(InputFile& input, const CountRequest& request, CountResults& results) {
  if (!input.is_open()) return CountStatus::Counted;
  const std::int64_t size = input.size();
  if (size <= 0) return count_stream(input, request, results);
  return count_in_ranges(input, request, results, ranges_for(size, usable_cpu_count()));
}

}  // namespace quillstone
