#include "count/range_counter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "count/counting_threads.h"
#include "count/record.h"
#include "count/value_collector.h"

namespace quillstone {
namespace {

/// Below this size a file is counted on one thread: starting threads would cost more. On
/// 7 CPUs a 6 MiB log took 0.91 times as long on 3 threads as on one, a 4 MiB log as long.
constexpr std::int64_t kThreadedMinimum = 6 << 20;
/// No range is made smaller than this.
constexpr std::int64_t kMinimumRange = 2 << 20;
/// On a file cut for threads that take ranges in turn, each range is what the ranges
/// before it leave divided by this many times the threads (see Cuts::shrinking).
constexpr std::uint64_t kShareDivisorPerThread = 2;
/// Ranges are not cut smaller than this for the sake of sharing.
constexpr std::uint64_t kMinimumShare = 1 << 20;

/// Where the parts of a file begin. The search for the start of part `k`'s range begins
/// one byte before its cut, so that the range may begin at the cut itself when an LF
/// stands just before it; part 0 begins at 0 and has no search.
class Cuts {
 public:
  Cuts(std::uint64_t size, std::vector<std::uint64_t> cuts) : size_(size), cuts_(std::move(cuts)) {}
  /// `count` even parts.
  static Cuts even(std::uint64_t size, std::size_t count) {
    std::vector<std::uint64_t> cuts(count);
    for (std::size_t k = 0; k < count; ++k) cuts[k] = size / count * k;
    return {size, std::move(cuts)};
  }
  /// Parts for `thread_count` threads that take them in turn, each thread the next as it
  /// finishes one: each part is what the parts before it leave divided by
  /// kShareDivisorPerThread times the threads, and at least kMinimumShare, so the parts
  /// shrink towards the end of the file and the threads finish together. With 4 equal
  /// parts per thread, the threads finished a 256 MiB log on 7 CPUs up to 2.4 ms apart,
  /// and now within 0.9 ms; the count took 0.92 times as long.
  static Cuts shrinking(std::uint64_t size, std::size_t thread_count) {
    std::vector<std::uint64_t> cuts = {0};
    const std::uint64_t divisor = kShareDivisorPerThread * thread_count;
    for (std::uint64_t at = 0;;) {
      const std::uint64_t left = size - at;
      const std::uint64_t part = std::max(left / divisor, kMinimumShare);
      if (left < 2 * part) break;  // the last part takes the rest
      at += part;
      cuts.push_back(at);
    }
    return {size, std::move(cuts)};
  }
  std::uint64_t size() const { return size_; }
  std::size_t count() const { return cuts_.size(); }
  /// Where the search for the start of part `k` begins; the size past the last part.
  std::uint64_t search_from(std::size_t k) const {
    if (k >= cuts_.size()) return size_;
    return cuts_[k] == 0 ? 0 : cuts_[k] - 1;
  }

 private:
  std::uint64_t size_;
  std::vector<std::uint64_t> cuts_;
};

/// The parts of a file of `size` bytes counted on `thread_count` threads: shrinking parts,
/// or one part per thread where the file is too small for as many shrinking ones.
Cuts cuts_for(std::uint64_t size, std::size_t thread_count) {
  if (thread_count == 1) return Cuts::even(size, 1);
  Cuts shrinking = Cuts::shrinking(size, thread_count);
  if (shrinking.count() >= thread_count) return shrinking;
  return Cuts::even(size, thread_count);
}

/// Bytes read at a time while looking for an LF: few at first, as an LF is nearly always
/// near, then more, where a part has none for long.
constexpr std::size_t kFirstSearchRead = 4 * 1024;
constexpr std::size_t kSearchRead = 64 * 1024;

/// What a search for an LF or a range's start found: an offset (just past an LF, or a
/// record start), none, or a read that failed or came short (a file cut short while it
/// is counted).
struct StartSearch {
  enum class Outcome { Found, NoLf, ReadFailed };
  Outcome outcome = Outcome::NoLf;
  std::uint64_t start = 0;
};

/// Looks for the first LF in [from, limit), which lies wholly inside the input. The first
/// read lands on the stack: a thread's first allocation sets up its own heap, mappings that
/// on all cores held up the other threads' page faults, and an LF is nearly always near.
StartSearch after_lf_before(const RandomAccessSource& source, std::uint64_t from,
                            std::uint64_t limit) {
  char first[kFirstSearchRead];
  std::vector<char> buffer;
  char* into = first;
  std::size_t step = kFirstSearchRead;
  while (from < limit) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(step, limit - from));
    const ReadResult got = source.read_at(from, into, wanted);
    if (!got || *got < wanted) return {StartSearch::Outcome::ReadFailed};
    if (const char* lf = find_byte(into, wanted, '\n')) {
      return {StartSearch::Outcome::Found, from + static_cast<std::uint64_t>(lf - into) + 1};
    }
    from += wanted;
    if (buffer.empty() && from < limit) {
      buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kSearchRead, limit - from)));
      into = buffer.data();
      step = buffer.size();
    }
  }
  return {StartSearch::Outcome::NoLf};
}

/// Looks back from `limit` to `from` for the last LF in [from, limit), which lies wholly
/// inside the input: the offset just past it, or `from` when there is none.
StartSearch after_last_lf(const RandomAccessSource& source, std::uint64_t from,
                          std::uint64_t limit) {
  std::vector<char> buffer(static_cast<std::size_t>(
      std::min<std::uint64_t>(kSearchRead, limit > from ? limit - from : 0)));
  while (limit > from) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - from));
    limit -= wanted;
    const ReadResult got = source.read_at(limit, buffer.data(), wanted);
    if (!got || *got < wanted) return {StartSearch::Outcome::ReadFailed};
    if (const char* lf = find_last_byte(buffer.data(), wanted, '\n')) {
      return {StartSearch::Outcome::Found,
              limit + static_cast<std::uint64_t>(lf - buffer.data()) + 1};
    }
  }
  return {StartSearch::Outcome::Found, from};
}

/// The start of every range, searched for once, by whichever thread needs it first: the
/// range's own, or the one before it, which ends there.
///
/// A range begins after the first LF in its own part. A part without an LF lies inside
/// one line, and the records of a line are its raw bytes 1024 at a time from the line's
/// start up to its LF, since only a CR just before the LF is not read as it stands: so
/// its range begins at the first record start in the part, found from the line's start,
/// the byte after the last LF of the parts before it. Where every part has an LF, as in
/// a log, nothing is looked up backwards. A file without LFs is thus cut into ranges like
/// any other: as one range it took 1.2 times as long on 7 CPUs as on one, the other
/// threads' start searches reading it beside the count, and now 0.5 times. The first LF
/// of a part and the last LF of a part before it are read from the two ends of the part,
/// so the searches still read each byte once at most.
class StartTable {
 public:
  explicit StartTable(Cuts cuts)
      : cuts_(std::move(cuts)), slots_(std::make_unique<Slot[]>(cuts_.count())) {}
  const Cuts& cuts() const { return cuts_; }
  /// Where range `k` begins (Found), that it has no start of its own (NoLf: its part is
  /// too short to hold a record start), or a failed read.
  StartSearch start_of(std::size_t k, const RandomAccessSource& reader) {
    Slot& slot = slots_[k];
    const std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.start_known) {
      slot.start = find_start(slot, k, reader);
      slot.start_known = true;
    }
    return slot.start;
  }

 private:
  struct Slot {
    std::mutex mutex;
    bool lf_searched = false;
    StartSearch after_first_lf;  ///< in the part's own bytes; Found at 0 for part 0
    bool start_known = false;
    StartSearch start;
    bool line_start_known = false;
    /// Where the line that holds the part's last byte begins.
    StartSearch line_start;
  };

  /// The end of the search span of part `k`. An LF as the file's last byte starts no
  /// range: there is nothing after it.
  std::uint64_t search_limit(std::size_t k) const {
    return std::min(cuts_.search_from(k + 1), cuts_.size() - 1);
  }
  /// The first LF of part `k`; the caller holds the slot's lock.
  StartSearch first_lf(Slot& slot, std::size_t k, const RandomAccessSource& reader) {
    if (!slot.lf_searched) {
      slot.after_first_lf = k == 0 ? StartSearch{StartSearch::Outcome::Found, 0}
                                   : after_lf_before(reader, cuts_.search_from(k), search_limit(k));
      slot.lf_searched = true;
    }
    return slot.after_first_lf;
  }
  /// A failed search fails the count: the range before ends at the first LF or record
  /// start past this one's search start whatever this search found, so it cannot take
  /// these bytes in.
  StartSearch find_start(Slot& slot, std::size_t k, const RandomAccessSource& reader) {
    if (cuts_.size() == 0) return {StartSearch::Outcome::NoLf};
    const StartSearch lf = first_lf(slot, k, reader);
    if (lf.outcome != StartSearch::Outcome::NoLf) return lf;
    const StartSearch line = line_start_before(k, reader);
    if (line.outcome != StartSearch::Outcome::Found) return line;
    const std::uint64_t cut = cuts_.search_from(k) + 1;
    const std::uint64_t records = (cut - line.start + kMaxRecordLength - 1) / kMaxRecordLength;
    const std::uint64_t record_start = line.start + records * kMaxRecordLength;
    if (record_start >= search_limit(k)) return {StartSearch::Outcome::NoLf};
    return {StartSearch::Outcome::Found, record_start};
  }
  /// Where the line that holds the last byte of part `k` - 1 begins. The parts are asked
  /// in turn, one lock at a time and in falling order, as start_of asks for its own lock
  /// first, so no two threads wait for each other.
  StartSearch line_start_before(std::size_t k, const RandomAccessSource& reader) {
    StartSearch line;
    std::size_t j = k;
    while (j-- > 0) {
      Slot& slot = slots_[j];
      const std::lock_guard<std::mutex> lock(slot.mutex);
      if (slot.line_start_known) {
        line = slot.line_start;
        break;
      }
      const StartSearch lf = first_lf(slot, j, reader);
      if (lf.outcome == StartSearch::Outcome::NoLf) continue;  // the line goes on through it
      line = lf.outcome == StartSearch::Outcome::Found
                 ? after_last_lf(reader, lf.start, cuts_.search_from(j + 1))
                 : lf;
      slot.line_start = line;
      slot.line_start_known = true;
      break;
    }
    // The parts without an LF that were passed on the way hold the same line's bytes.
    for (std::size_t passed = j + 1; passed < k; ++passed) {
      Slot& slot = slots_[passed];
      const std::lock_guard<std::mutex> lock(slot.mutex);
      slot.line_start = line;
      slot.line_start_known = true;
    }
    return line;
  }

  const Cuts cuts_;
  const std::unique_ptr<Slot[]> slots_;
};

/// Range `k` of a random-access input, read front to back from its start to the start of
/// the next range that has one, or to the end. It reads freely up to where the next
/// range's search begins, and learns there where it ends; when that part has no start,
/// it reads on over it and asks the part after. The input was at least `size` bytes long
/// when the count began, so a range that ends early has met a file cut short while it
/// was counted: that is a failed read, not the end of the input.
class RangeSource final : public ByteSource {
 public:
  RangeSource(const RandomAccessSource& source, StartTable& starts, std::size_t k,
              std::uint64_t begin)
      : source_(source),
        starts_(starts),
        next_(k + 1),
        at_(begin),
        known_until_(starts.cuts().search_from(k + 1)) {}
  ReadResult read(char* destination, std::size_t capacity) override {
    std::size_t filled = 0;
    while (filled < capacity) {
      while (!end_known_ && at_ >= known_until_) {
        if (!learn_more()) return std::nullopt;
      }
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(capacity - filled, known_until_ - at_));
      if (wanted == 0) break;
      const ReadResult got = source_.read_at(at_, destination + filled, wanted);
      if (!got || *got < wanted) return std::nullopt;
      at_ += wanted;
      filled += wanted;
    }
    return filled;
  }

 private:
  /// Asks the next part where it starts; false when its search failed.
  bool learn_more() {
    if (next_ >= starts_.cuts().count()) {
      known_until_ = starts_.cuts().size();
      end_known_ = true;
      return true;
    }
    const StartSearch found = starts_.start_of(next_, source_);
    ++next_;
    switch (found.outcome) {
      case StartSearch::Outcome::Found:
        known_until_ = found.start;
        end_known_ = true;
        return true;
      case StartSearch::Outcome::NoLf:
        known_until_ = starts_.cuts().search_from(next_);
        return true;
      case StartSearch::Outcome::ReadFailed:
        break;
    }
    return false;
  }

  const RandomAccessSource& source_;
  StartTable& starts_;
  std::size_t next_;  ///< the part whose start is asked for next
  std::uint64_t at_;
  /// Bytes before it belong to this range; past it once `end_known_`, none.
  std::uint64_t known_until_;
  bool end_known_ = false;
};

struct RangeCount {
  CountResults results;
  bool counted = false;  ///< false: the range had no start of its own and holds nothing
  bool met_end_mark = false;
  bool read_failed = false;
  /// The memory its count needed beside the thread's own could not be had: it is counted
  /// again once the other threads are done.
  bool out_of_memory = false;
};

/// What every thread of a count shares.
struct RangeWork {
  const RandomAccessSource& source;
  StartTable& starts;
  std::atomic<std::size_t>& next;  ///< the range no thread has taken yet
  const CountRequest& request;
  std::size_t block_size;
  const SearchKernel& kernel;
  SharedSearches& searches;
  std::vector<RangeCount>& counts;
};

/// One thread's part: the shared work and its own counter memory.
struct ThreadWork {
  const RangeWork* work;
  const BlockCounter::Memory* memory;
  bool threaded;  ///< false: the only thread of the count
};

/// Finds where range `k` begins and counts it to its end, with the searches `searches`.
void count_range(const RangeWork& work, SharedSearches& searches, std::size_t k,
                 const BlockCounter::Memory& memory) {
  RangeCount& count = work.counts[k];
  const std::unique_ptr<RandomAccessSource> own_reader = work.source.reader_for_thread();
  const RandomAccessSource& reader = own_reader ? *own_reader : work.source;
  const StartSearch begin = work.starts.start_of(k, reader);
  if (begin.outcome == StartSearch::Outcome::NoLf) return;
  count.counted = true;
  if (begin.outcome == StartSearch::Outcome::ReadFailed) {
    count.read_failed = true;
    return;
  }
  RangeSource range(reader, work.starts, k, begin.start);
  BlockCounter counter(work.request, count.results, work.block_size, work.kernel, &searches,
                       &memory);
  counter.count(range);
  count.met_end_mark = counter.met_end_mark();
  count.read_failed = counter.read_failed();
}

/// Counts the ranges no other thread has taken, taking the next in file order as each is
/// done. A range whose count runs out of memory is marked so, and the thread takes no
/// more: its memory is short, not the others'.
void count_ranges_in_turn(const ThreadWork& mine) {
  const RangeWork& work = *mine.work;
  if (mine.threaded) {
    // Written here, the buffer's pages are faulted in by this thread alone. Left to the
    // first read, they were faulted in inside the kernel's copy, which on Linux takes the
    // lock of the whole address space for each page, and waits there behind every other
    // thread mapping its stack or heap: on 15 CPUs and a 256 MiB log, most first reads
    // still took 2 to 11 ms, all ending together.
    std::memset(mine.memory->block, 0, BlockMemory::buffer_size(work.block_size));
  }
  for (std::size_t k = work.next.fetch_add(1); k < work.counts.size(); k = work.next.fetch_add(1)) {
    try {
      count_range(work, work.searches, k, *mine.memory);
    } catch (const std::bad_alloc&) {
      work.counts[k] = RangeCount{};
      work.counts[k].out_of_memory = true;
      return;
    }
  }
}

void count_ranges_on_thread(void* mine) { count_ranges_in_turn(*static_cast<ThreadWork*>(mine)); }

/// The bytes of one thread's counter memory, rounded up to whole pages: each thread's
/// memory begins on a page of its own.
std::size_t memory_step(std::size_t block_size, const CountRequest& request) {
  return (BlockMemory::size(block_size, request) + kPage - 1) / kPage * kPage;
}

/// The counter memory of as many of `thread_count` threads as it can be had for, in one
/// allocation, and how many that is; none when not even one thread's can be had. A
/// buffer of its own per thread is a mapping of its own, and its first read faults in
/// its pages while the other threads map theirs and their stacks: on 15 CPUs most
/// threads' first read of a 256 MiB log waited 4 to 12 ms for one another so.
std::unique_ptr<char[]> memory_for_threads(std::size_t step, std::size_t& thread_count) {
  for (; thread_count > 0; --thread_count) {
    // Left uninitialised: each counter writes what it reads.
    if (char* memory = new (std::nothrow) char[step * thread_count])
      return std::unique_ptr<char[]>(memory);
  }
  return nullptr;
}

/// count_in_ranges on up to `thread_count` threads; throws std::bad_alloc when the
/// memory of one thread cannot be had.
CountStatus count_on_threads(const RandomAccessSource& source, const CountRequest& request,
                             CountResults& results, std::size_t thread_count,
                             std::size_t block_size, const SearchKernel& kernel) {
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(source.size(), 0));
  const std::size_t step = memory_step(block_size, request);
  const std::unique_ptr<char[]> memory = memory_for_threads(step, thread_count);
  if (!memory) throw std::bad_alloc();
  StartTable starts(cuts_for(size, thread_count));
  std::vector<RangeCount> counts(starts.cuts().count());
  SharedSearches searches;
  std::atomic<std::size_t> next{0};
  const RangeWork work{source, starts, next, request, block_size, kernel, searches, counts};
  std::vector<BlockCounter::Memory> memory_of;
  std::vector<ThreadWork> thread_work;
  memory_of.reserve(thread_count);
  thread_work.reserve(thread_count);
  for (std::size_t t = 0; t < thread_count; ++t) {
    memory_of.push_back(BlockMemory::lay_out(memory.get() + step * t, block_size, request));
    thread_work.push_back({&work, &memory_of[t], thread_count > 1});
  }

  // Each thread finds the start of each range it takes, so the searches too run side by
  // side. Where no more threads can be had, those started and this one count every range.
  {
    CountingThreads threads(thread_count - 1);
    for (std::size_t t = 1; t < thread_count; ++t) {
      if (!threads.start(count_ranges_on_thread, &thread_work[t])) break;
    }
    count_ranges_in_turn(thread_work[0]);
  }
  // The ranges that ran out of memory, again on this thread alone, now that the others'
  // memory is back; with searches of their own, in case preparing the shared ones failed.
  for (std::size_t k = 0; k < counts.size(); ++k) {
    if (!counts[k].out_of_memory) continue;
    counts[k] = RangeCount{};
    SharedSearches own_searches;
    count_range(work, own_searches, k, memory_of[0]);
  }

  for (const RangeCount& count : counts) {
    if (!count.counted) continue;
    if (count.read_failed) return CountStatus::ReadFailed;
    join_range(results, count.results, request);
    // Ranges after the end mark hold nothing one pass would read, their faults included.
    if (count.met_end_mark) break;
  }
  return CountStatus::Counted;
}

}  // namespace

std::vector<std::uint64_t> range_starts(const RandomAccessSource& source, std::uint64_t size,
                                        std::size_t range_count) {
  StartTable table(Cuts::even(size, range_count));
  std::vector<std::uint64_t> starts = {0};
  for (std::size_t k = 1; k < range_count; ++k) {
    const StartSearch found = table.start_of(k, source);
    if (found.outcome == StartSearch::Outcome::Found) starts.push_back(found.start);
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
                            CountResults& results, std::size_t thread_count, std::size_t block_size,
                            const SearchKernel& kernel) {
  thread_count = std::max<std::size_t>(thread_count, 1);
  try {
    return count_on_threads(source, request, results, thread_count, block_size, kernel);
  } catch (const std::bad_alloc&) {
    if (thread_count == 1) throw;
  }
  // What the threads needed beside their buffers (the ranges' table, the searches) could
  // not be had: one thread counts the file as one range.
  return count_on_threads(source, request, results, 1, block_size, kernel);
}

std::size_t ranges_for(std::int64_t size, int cpus) {
  if (size < kThreadedMinimum || cpus < 2) return 1;
  return static_cast<std::size_t>(std::min<std::int64_t>(cpus, size / kMinimumRange));
}

}  // namespace quillstone
