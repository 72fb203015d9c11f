// The copy alone: reads a file the way quillstone's block counter does, into a buffer of
// the block size at a page start, and does nothing else with the bytes. The benchmark
// times it beside `wc -l`, so that each case's time can also be read against the cost of
// getting the file into the program at all.
//   read_only FILE           one thread, read() front to back
//   read_only -t FILE        one thread per usable CPU, each pread()ing the next share
//                            of the file no thread has taken
// Prints nothing; the exit status is 1 when the file cannot be opened or a read fails.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "count/block_counter.h"
#include "count/block_memory.h"
#include "count/cpu_count.h"

namespace {

constexpr std::size_t kReadSize = quillstone::kDefaultBlockSize;

/// A buffer of the block counter's size whose read area starts on a page.
struct ReadBuffer {
  std::unique_ptr<char[]> bytes{new char[quillstone::BlockMemory::buffer_size(kReadSize)]};
  char* area() const {
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.get()) + quillstone::kCarryRoom;
    return bytes.get() + quillstone::kCarryRoom +
           (quillstone::kPage - base % quillstone::kPage) % quillstone::kPage;
  }
};

bool read_front_to_back(int descriptor) {
  const ReadBuffer buffer;
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer.area(), kReadSize);
    if (got < 0) return false;
    if (got == 0) return true;
  }
}

/// Bytes a thread takes at a time on all cores: a few reads, so that a thread held up by
/// other work leaves the rest of the file to the others, as the program's ranges do.
constexpr std::uint64_t kShare = 4 * kReadSize;

/// Reads shares of the file, each the next one no thread has taken, until none is left.
bool read_shares(int descriptor, std::uint64_t size, std::atomic<std::uint64_t>& next,
                 const ReadBuffer& buffer) {
  for (std::uint64_t from = next.fetch_add(kShare); from < size; from = next.fetch_add(kShare)) {
    const std::uint64_t to = std::min(size, from + kShare);
    while (from < to) {
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, to - from));
      const ssize_t got = ::pread(descriptor, buffer.area(), wanted, static_cast<off_t>(from));
      if (got <= 0) return false;
      from += static_cast<std::uint64_t>(got);
    }
  }
  return true;
}

/// Reads the file on as many threads as there are usable CPUs.
bool read_on_all_cpus(int descriptor) {
  const off_t size = ::lseek(descriptor, 0, SEEK_END);
  if (size < 0) return false;
  const int threads = std::max(quillstone::usable_cpu_count(), 1);
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> readers;
  std::vector<char> ok(static_cast<std::size_t>(threads), 0);
  // Every buffer allocated here, before the threads start: a thread's first allocation
  // maps an arena of its own, and held the other threads' page faults up as the program's
  // threads once were.
  const std::vector<ReadBuffer> buffers(static_cast<std::size_t>(threads));
  const auto read = [&](int t) {
    const auto k = static_cast<std::size_t>(t);
    ok[k] = read_shares(descriptor, static_cast<std::uint64_t>(size), next, buffers[k]) ? 1 : 0;
  };
  for (int t = 1; t < threads; ++t) readers.emplace_back(read, t);
  read(0);  // this thread reads too, as the program's first thread does
  for (std::thread& reader : readers) reader.join();
  return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

}  // namespace

int main(int argc, char** argv) {
  const bool threaded = argc == 3 && std::strcmp(argv[1], "-t") == 0;
  if (argc != 2 && !threaded) return 2;
  const int descriptor = ::open(argv[argc - 1], O_RDONLY);
  if (descriptor < 0) return 1;
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  const bool read_all = threaded ? read_on_all_cpus(descriptor) : read_front_to_back(descriptor);
  ::close(descriptor);
  return read_all ? 0 : 1;
}
