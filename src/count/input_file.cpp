/*
 * Wraps a file descriptor behind one set of helpers, written once for Windows and once for POSIX,
 * so that the class itself has no platform code. `open` turns a failure or a directory into a
 * closed object, on which reads return 0 and the size is -1. Both read methods repeat the system
 * call until the buffer is full or nothing more comes. The descriptor has one owner, and -1 marks
 * an object that has none.
 */
#include "count/input_file.h"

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

#ifdef _WIN32
// Without `_O_BINARY` the runtime would turn CR LF into LF and take a Ctrl-Z byte as the end of
// the file.
int open_for_reading(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY); }
bool is_directory(int descriptor) {
  struct _stat64 status {};
  return ::_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}
long read_some(int descriptor, char* destination, std::size_t capacity) {
  // _read takes an unsigned int count; 1 GiB keeps it far from overflow.
  const unsigned request = capacity > (1u << 30) ? (1u << 30) : static_cast<unsigned>(capacity);
  return ::_read(descriptor, destination, request);
}
void close_descriptor(int descriptor) { ::_close(descriptor); }
std::int64_t regular_file_size(int descriptor) {
  struct _stat64 status {};
  if (::_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return status.st_size;
}
long read_some_at(int descriptor, std::uint64_t offset, char* destination, std::size_t capacity) {
  // ReadFile with an offset leaves the file position alone, so threads do not race on it.
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  OVERLAPPED at{};
  // The offset is passed as two 32-bit halves: 5 GiB becomes `OffsetHigh` 1 and `Offset`
  // 0x40000000.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD request = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (!::ReadFile(handle, destination, request, &got, &at)) return -1;
  return static_cast<long>(got);
}
#else
// `O_CLOEXEC` keeps the descriptor from leaking into programs this process executes.
int open_for_reading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }
bool is_directory(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}
long read_some(int descriptor, char* destination, std::size_t capacity) {
  return static_cast<long>(::read(descriptor, destination, capacity));
}
void close_descriptor(int descriptor) { ::close(descriptor); }
std::int64_t regular_file_size(int descriptor) {
  struct stat status {};
  // Pipes and devices also have an `st_size`, but it does not tell how many bytes they will
  // deliver, hence the -1.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}
long read_some_at(int descriptor, std::uint64_t offset, char* destination, std::size_t capacity) {
  return static_cast<long>(::pread(descriptor, destination, capacity, static_cast<off_t>(offset)));
}
#endif

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this test, a self-move would close the file it is meant to keep.
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

InputFile InputFile::open(const std::string& path) {
  const int descriptor = open_for_reading(path.c_str());
  if (descriptor < 0) return InputFile();
  // On POSIX, opening a directory read-only succeeds and only reading it fails, so it has to be
  // turned away here.
  if (is_directory(descriptor)) {
    close_descriptor(descriptor);
    return InputFile();
  }
  return InputFile(descriptor);
}

std::size_t InputFile::read(char* destination, std::size_t capacity) {
  if (!is_open()) return 0;
  std::size_t total = 0;
  // A pipe may deliver 4 KiB of a 64 KiB request; the loop asks for the other 60 KiB, so a short
  // result does not merely mean that data was slow to come.
  while (total < capacity) {
    const long got = read_some(descriptor_, destination + total, capacity - total);
    // A signal arrived before any byte was transferred, so the same request is repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

std::int64_t InputFile::size() const { return is_open() ? regular_file_size(descriptor_) : -1; }

std::size_t InputFile::read_at(std::uint64_t offset, char* destination,
                               std::size_t capacity) const {
  if (!is_open()) return 0;
  std::size_t total = 0;
  while (total < capacity) {
    const long got =
        read_some_at(descriptor_, offset + total, destination + total, capacity - total);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

void InputFile::close() {
  // The member becomes -1 before the descriptor is closed, so a second call, such as the
  // destructor's after an explicit `close`, does nothing.
  if (descriptor_ >= 0) close_descriptor(std::exchange(descriptor_, -1));
}

}  // namespace quillstone
