#include "count/count_file.h"

#include "count/cpu_count.h"
#include "count/range_counter.h"

namespace quillstone {
namespace {

/// The input file, telling `progress` of every byte read through it.
class ProgressSource final : public ByteSource, public RandomAccessSource {
 public:
  ProgressSource(InputFile& input, ReadProgress& progress) : input_(input), progress_(progress) {}
  std::size_t read(char* destination, std::size_t capacity) override {
    return counted(input_.read(destination, capacity));
  }
  std::int64_t size() const override { return input_.size(); }
  std::size_t read_at(std::uint64_t offset, char* destination,
                      std::size_t capacity) const override {
    return counted(input_.read_at(offset, destination, capacity));
  }

 private:
  std::size_t counted(std::size_t got) const {
    progress_.fetch_add(got, std::memory_order_relaxed);
    return got;
  }

  InputFile& input_;
  ReadProgress& progress_;
};

}  // namespace

void count_stream(ByteSource& source, const CountRequest& request, CountResults& results,
                  std::size_t block_size, const SearchKernel& kernel) {
  BlockCounter(request, results, block_size, kernel).count(source);
}

void count_file(InputFile& input, const CountRequest& request, CountResults& results,
                ReadProgress* progress) {
  if (!input.is_open()) return;
  ReadProgress unwatched{0};
  ProgressSource source(input, progress ? *progress : unwatched);
  const std::size_t ranges = ranges_for(source.size(), usable_cpu_count());
  if (ranges > 1) {
    count_in_ranges(source, request, results, ranges);
  } else {
    count_stream(source, request, results);
  }
}

}  // namespace quillstone
