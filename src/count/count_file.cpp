#include "count/count_file.h"

#include "count/cpu_count.h"
#include "count/range_counter.h"

namespace quillstone {

void count_stream(ByteSource& source, const CountRequest& request, CountResults& results,
                  std::size_t block_size, const SearchKernel& kernel) {
  BlockCounter(request, results, block_size, kernel).count(source);
}

void count_file(InputFile& input, const CountRequest& request, CountResults& results) {
  if (!input.is_open()) return;
  const std::size_t ranges = ranges_for(input.size(), usable_cpu_count());
  if (ranges > 1) {
    count_in_ranges(input, request, results, ranges);
  } else {
    count_stream(input, request, results);
  }
}

}  // namespace quillstone
