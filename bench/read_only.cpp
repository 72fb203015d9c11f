// The copy alone: reads a file the way quillstone's block counter does, into a buffer of
// the block size at a page start, and does nothing else with the bytes. The benchmark
// times it beside `wc -l`, so that each case's time can also be read against the cost of
// getting the file into the program at all.
//   read_only FILE           one thread, read() front to back
//   read_only -t FILE        one thread per usable CPU, each pread()ing its own range
// Prints nothing; the exit status is 1 when the file cannot be opened or a read fails.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

bool read_range(int descriptor, std::uint64_t from, std::uint64_t to) {
  const ReadBuffer buffer;
  while (from < to) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, to - from));
    const ssize_t got = ::pread(descriptor, buffer.area(), wanted, static_cast<off_t>(from));
    if (got <= 0) return false;
    from += static_cast<std::uint64_t>(got);
  }
  return true;
}

/// Reads the file in as many equal ranges as there are usable CPUs, a thread each.
bool read_ranges(int descriptor) {
  const off_t size = ::lseek(descriptor, 0, SEEK_END);
  if (size < 0) return false;
  const auto threads = static_cast<std::uint64_t>(std::max(quillstone::usable_cpu_count(), 1));
  const auto total = static_cast<std::uint64_t>(size);
  std::vector<std::thread> readers;
  std::vector<char> ok(threads, 0);
  for (std::uint64_t t = 0; t < threads; ++t) {
    readers.emplace_back([&, t] {
      ok[t] = read_range(descriptor, total * t / threads, total * (t + 1) / threads) ? 1 : 0;
    });
  }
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
  const bool read_all = threaded ? read_ranges(descriptor) : read_front_to_back(descriptor);
  ::close(descriptor);
  return read_all ? 0 : 1;
}
