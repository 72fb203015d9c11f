#include "count/count_file.h"

#include <utility>

#include "count/cpu_count.h"
#include "count/range_counter.h"

namespace quillstone {
namespace {

/// A file counted on one thread is read where it lies, mapped, from this size on: over a
/// 256 MiB log in the page cache, one string took 0.8 times as long as with its blocks
/// copied into the buffer, 20 strings as long. Over files of 1 to 6 MiB the two took
/// the same time within the noise, so smaller files keep the copies.
constexpr std::int64_t kInPlaceFrom = 4 << 20;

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
    if (!reader) return nullptr;
    return std::make_unique<ProgressSource>(std::move(reader), progress_);
  }
  const char* bytes_in_place() const override { return file_.bytes_in_place(); }
  bool in_place_intact() const override { return file_.in_place_intact(); }
  /// Bytes read in place are added as their reader is done with them, each once.
  void release_in_place(std::uint64_t offset, std::uint64_t length) const override {
    progress_.fetch_add(length, std::memory_order_relaxed);
    file_.release_in_place(offset, length);
  }

 private:
  ReadResult counted(ReadResult got) const {
    if (got) progress_.fetch_add(*got, std::memory_order_relaxed);
    return got;
  }

  ByteSource* stream_ = nullptr;  ///< null in a thread's reader, which reads by offset only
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
  const std::size_t range_count = ranges_for(size, usable_cpu_count());
  // On several threads each reader's mapped pages would add to the memory held: there
  // the blocks are read into the buffers.
  if (range_count == 1 && size >= kInPlaceFrom) input.map_in_place();
  return count_in_ranges(source, request, results, range_count);
}

}  // namespace quillstone
