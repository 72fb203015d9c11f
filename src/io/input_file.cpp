#include "io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quillstone {
namespace {

// Each read_some* returns the bytes read, 0 at the end of the input, or -1 for a fault;
// an interrupted call has already been retried.

#ifdef _WIN32
int open_for_reading(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY); }
bool is_directory(int descriptor) {
  struct _stat64 status {};
  return ::_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}
/// Reads of at most 1 GiB keep the unsigned counts of _read and ReadFile far from overflow.
unsigned request_size(std::size_t capacity) {
  return capacity > (1u << 30) ? (1u << 30) : static_cast<unsigned>(capacity);
}
long read_some(int descriptor, char* destination, std::size_t capacity) {
  // _read already gives 0 where a pipe's writer has gone, and -1 for every fault.
  return ::_read(descriptor, destination, request_size(capacity));
}
void close_descriptor(int descriptor) { ::_close(descriptor); }
std::int64_t regular_file_size(int descriptor) {
  struct _stat64 status {};
  if (::_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return status.st_size;
}
HANDLE handle_of(int descriptor) {
  // The C runtime gives the handle as an integer: NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}
long read_some_at(int descriptor, std::uint64_t offset, char* destination, std::size_t capacity) {
  // ReadFile with an offset leaves the file position alone, so threads do not race on it.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(handle_of(descriptor), destination, request_size(capacity), &got, &at)) {
    // At or past the end, a positioned read on a synchronous handle fails with this.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<long>(got);
}
/// A second descriptor on the same open file, not on whatever its path names by now.
int reopen_descriptor(int descriptor) {
  const HANDLE handle = ::ReOpenFile(handle_of(descriptor), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int reopened = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (reopened < 0) ::CloseHandle(handle);
  return reopened;
}
#else
int open_for_reading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }
bool is_directory(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}
long read_some(int descriptor, char* destination, std::size_t capacity) {
  for (;;) {
    const auto got = ::read(descriptor, destination, capacity);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}
void close_descriptor(int descriptor) { ::close(descriptor); }
std::int64_t regular_file_size(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}
long read_some_at(int descriptor, std::uint64_t offset, char* destination, std::size_t capacity) {
  for (;;) {
    const auto got = ::pread(descriptor, destination, capacity, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}
#endif

/// Tells the system that a regular file is read front to back, so that it reads further
/// ahead where the file is not in memory: over a 256 MiB log dropped from the page cache
/// before each run (and so read from the disk's own cache), one string's median of 8
/// alternating runs took 0.91 times as long, its slowest 0.16 times. A hint only: where
/// it is refused nothing changes.
void advise_sequential(int descriptor, std::int64_t size) {
#ifdef POSIX_FADV_SEQUENTIAL
  if (size > 0) ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
  (void)descriptor, (void)size;
#endif
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      size_at_open_(std::exchange(other.size_at_open_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    size_at_open_ = std::exchange(other.size_at_open_, -1);
  }
  return *this;
}

InputFile InputFile::open(const std::string& path) { return adopt(open_for_reading(path.c_str())); }

#ifdef _WIN32
InputFile InputFile::open(const std::wstring& path) {
  return adopt(::_wopen(path.c_str(), _O_RDONLY | _O_BINARY));
}
#endif

InputFile InputFile::adopt(int descriptor) {
  if (descriptor < 0) return InputFile();
  if (is_directory(descriptor)) {
    close_descriptor(descriptor);
    return InputFile();
  }
  const std::int64_t size = regular_file_size(descriptor);
  advise_sequential(descriptor, size);
  return InputFile(descriptor, size);
}

ReadResult InputFile::read(char* destination, std::size_t capacity) {
  if (!is_open()) return std::nullopt;
  std::size_t total = 0;
  while (total < capacity) {
    const long got = read_some(descriptor_, destination + total, capacity - total);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

ReadResult InputFile::read_at(std::uint64_t offset, char* destination, std::size_t capacity) const {
  if (!is_open()) return std::nullopt;
  std::size_t total = 0;
  while (total < capacity) {
    const long got =
        read_some_at(descriptor_, offset + total, destination + total, capacity - total);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

std::unique_ptr<RandomAccessSource> InputFile::reader_for_thread() const {
#ifdef _WIN32
  if (!is_open()) return nullptr;
  const int reopened = reopen_descriptor(descriptor_);
  // Without a handle of its own the thread shares this one: slower, the same bytes.
  if (reopened < 0) return nullptr;
  return std::unique_ptr<RandomAccessSource>(new InputFile(reopened, size_at_open_));
#else
  return nullptr;
#endif
}

void InputFile::close() {
  if (descriptor_ >= 0) close_descriptor(std::exchange(descriptor_, -1));
  size_at_open_ = -1;
}

}  // namespace quillstone
