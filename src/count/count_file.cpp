/*
 * Chooses how an input is counted. `count_file` wraps the input so that its reads are tallied,
 * then asks for its size: a positive size leads to ranges read by offset, while zero or an unknown
 * size leads to one pass from front to back. Readers made for threads add to the same progress
 * counter as the wrapper they came from.
 */
#include "count/count_file.h"

#include <utility>

#include "count/cpu_count.h"
#include "count/range_counter.h"

namespace quillstone {
namespace {

/// The input, adding the bytes of every read made through it, or through the readers it
/// hands to threads, to `progress`.
class ProgressSource final : public ByteSource, public RandomAccessSource {
 public:
  ProgressSource(InputFile& input, ReadProgress& progress)
      : stream_(&input), file_(input), progress_(progress) {}
  ProgressSource(std::unique_ptr<RandomAccessSource> reader, ReadProgress& progress)
      : owned_(std::move(reader)), file_(*owned_), progress_(progress) {}

  ReadResult read(char* destination, std::size_t capacity) override {
    return counted(stream_->read(destination, capacity));
  }
  std::int64_t size() const override { return file_.size(); }
  ReadResult read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override {
    return counted(file_.read_at(offset, destination, capacity));
  }
  std::unique_ptr<RandomAccessSource> reader_for_thread() const override {
    std::unique_ptr<RandomAccessSource> reader = file_.reader_for_thread();
    // Without a reader of its own, a thread reads through the shared source, whose `read_at` is
    // tallied just the same.
    if (!reader) return nullptr;
    return std::make_unique<ProgressSource>(std::move(reader), progress_);
  }

 private:
  ReadResult counted(ReadResult got) const {
    // Threads may add at once; the sum stays exact, and relaxed order is enough as no other data
    // is published through it.
    if (got) progress_.fetch_add(*got, std::memory_order_relaxed);
    return got;
  }

  ByteSource* stream_ = nullptr;  ///< null in a thread's reader, which reads by offset only
  // Must stay declared before `file_`, which is bound to `*owned_`: members are initialized in
  // declaration order.
  std::unique_ptr<RandomAccessSource> owned_;
  const RandomAccessSource& file_;
  ReadProgress& progress_;
};

}  // namespace

CountStatus count_stream(ByteSource& source, const CountRequest& request, CountResults& results,
                         std::size_t block_size, const SearchKernel& kernel) {
  BlockCounter counter(request, results, block_size, kernel);
  counter.count(source);
  return counter.read_failed() ? CountStatus::ReadFailed : CountStatus::Counted;
}

CountStatus count_file(InputFile& input, const CountRequest& request, CountResults& results,
                       ReadProgress* progress) {
  if (!input.is_open()) return CountStatus::Counted;
  ReadProgress unwatched{0};
  ProgressSource source(input, progress ? *progress : unwatched);
  const std::int64_t size = source.size();
  if (size <= 0) return count_stream(source, request, results);
  // For example, 8 MiB on 16 CPUs gives min(16, 8 / 2) = 4 threads; below 6 MiB it is 1.
  return count_in_ranges(source, request, results, ranges_for(size, usable_cpu_count()));
}

}  // namespace quillstone
