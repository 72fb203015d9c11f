#include "count/range_counter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "count/value_collector.h"

namespace quillstone {
namespace {

/// Below this size a file is counted on one thread: starting threads would cost more.
constexpr std::int64_t kThreadedMinimum = 8 << 20;
/// No range is made smaller than this.
constexpr std::int64_t kMinimumRange = 2 << 20;

/// One range of a random-access input, read front to back. The input was at least as
/// long as the range when the count began, so a range that ends early has met a file cut
/// short while it was counted: that is a failed read, not the end of the input.
class RangeSource final : public ByteSource {
 public:
  RangeSource(const RandomAccessSource& source, std::uint64_t begin, std::uint64_t end)
      : source_(source), at_(begin), end_(end) {}
  ReadResult read(char* destination, std::size_t capacity) override {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity, end_ - at_));
    if (wanted == 0) return 0;
    const ReadResult got = source_.read_at(at_, destination, wanted);
    if (!got || *got < wanted) return std::nullopt;
    at_ += wanted;
    return wanted;
  }

 private:
  const RandomAccessSource& source_;
  std::uint64_t at_;
  std::uint64_t end_;
};

/// The offset just past the first LF at or after `from`, or `size` when there is none.
/// A read that fails here also gives `size`: the range before then takes in these bytes,
/// and its own reads meet the fault, if it lasts.
std::uint64_t after_next_lf(const RandomAccessSource& source, std::uint64_t from,
                            std::uint64_t size) {
  char buffer[4096];
  while (from < size) {
    const ReadResult got = source.read_at(from, buffer, sizeof buffer);
    if (!got || *got == 0) break;
    if (const char* lf = find_byte(buffer, *got, '\n')) {
      return from + static_cast<std::uint64_t>(lf - buffer) + 1;
    }
    from += *got;
  }
  return size;
}

struct RangeCount {
  CountResults results;
  bool met_end_mark = false;
  bool read_failed = false;
};

void count_range(const RandomAccessSource& source, std::uint64_t begin, std::uint64_t end,
                 const CountRequest& request, std::size_t block_size, const SearchKernel& kernel,
                 RangeCount& count) {
  const std::unique_ptr<RandomAccessSource> own_reader = source.reader_for_thread();
  RangeSource range(own_reader ? *own_reader : source, begin, end);
  BlockCounter counter(request, count.results, block_size, kernel);
  counter.count(range);
  count.met_end_mark = counter.met_end_mark();
  count.read_failed = counter.read_failed();
}

}  // namespace

std::vector<std::uint64_t> range_starts(const RandomAccessSource& source, std::uint64_t size,
                                        std::size_t range_count) {
  std::vector<std::uint64_t> starts = {0};
  for (std::size_t i = 1; i < range_count; ++i) {
    const std::uint64_t split = size / range_count * i;
    // A range may begin at `split` itself when an LF stands just before it.
    const std::uint64_t start = after_next_lf(source, split == 0 ? 0 : split - 1, size);
    if (start > starts.back() && start < size) starts.push_back(start);
  }
  return starts;
}

void join_range(CountResults& total, const CountResults& range, const CountRequest& request) {
  for (int k = 0; k < request.patterns.pattern_count(); ++k) {
    total.occurrences[k] += range.occurrences[k];
  }
  if (request.longest_run) {
    if (!range.run_broken) {
      total.current_run += range.current_run;  // every record of the range held string 1
    } else {
      total.max_run = std::max(total.max_run, total.current_run + range.leading_run);
      total.current_run = range.current_run;
    }
    total.max_run = std::max({total.max_run, range.max_run, total.current_run});
  }
  if (request.values) {
    // A range lists its first 30 distinct values. At most as many of them as the total
    // lists already are known there, so the rest are enough to fill the total's free
    // slots, in file order, as one pass would.
    const std::size_t length = request.values->length;
    for (int slot = 0; slot < range.values.used_slots() && !total.values.full(); ++slot) {
      ValueCandidate candidate{};
      std::memcpy(candidate.data(), range.values.slots[slot].data(), length);
      enter_value(candidate, length, total.values);
    }
  }
}

CountStatus count_in_ranges(const RandomAccessSource& source, const CountRequest& request,
                            CountResults& results, std::size_t range_count, std::size_t block_size,
                            const SearchKernel& kernel) {
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(source.size(), 0));
  const std::vector<std::uint64_t> starts = range_starts(source, size, range_count);
  std::vector<RangeCount> counts(starts.size());

  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : size;
    try {
      threads.emplace_back(count_range, std::cref(source), starts[i], end, std::cref(request),
                           block_size, std::cref(kernel), std::ref(counts[i]));
    } catch (const std::system_error&) {
      // No thread to be had: this one counts the range after its own.
      count_range(source, starts[i], end, request, block_size, kernel, counts[i]);
    }
  }
  count_range(source, 0, starts.size() > 1 ? starts[1] : size, request, block_size, kernel,
              counts[0]);
  for (std::thread& thread : threads) thread.join();

  for (const RangeCount& count : counts) {
    if (count.read_failed) return CountStatus::ReadFailed;
    join_range(results, count.results, request);
    // Ranges after the end mark hold nothing one pass would read, their faults included.
    if (count.met_end_mark) break;
  }
  return CountStatus::Counted;
}

std::size_t ranges_for(std::int64_t size, int cpus) {
  if (size < kThreadedMinimum || cpus < 2) return 1;
  return static_cast<std::size_t>(std::min<std::int64_t>(cpus, size / kMinimumRange));
}

}  // namespace quillstone
