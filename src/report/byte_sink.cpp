#include "report/byte_sink.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

namespace quillstone {
namespace {

#ifdef _WIN32
/// The size of the regular file behind `descriptor` when its writes land at its end.
std::optional<std::int64_t> end_written_at(int descriptor) {
  struct _stat64 status {};
  if (::_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
    return std::nullopt;
  if (::_lseeki64(descriptor, 0, SEEK_CUR) != status.st_size) return std::nullopt;
  return status.st_size;
}
std::optional<std::int64_t> current_size(int descriptor) {
  struct _stat64 status {};
  if (::_fstat64(descriptor, &status) != 0) return std::nullopt;
  return status.st_size;
}
void cut_back(int descriptor, std::int64_t size) {
  // Back to the cut as well, so that whoever shares the handle (2>&1) writes on from it.
  if (::_chsize_s(descriptor, size) == 0) ::_lseeki64(descriptor, size, SEEK_SET);
}
#else
std::optional<std::int64_t> end_written_at(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // With O_APPEND (>>) every write goes to the end, wherever the position stands.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags != -1 && (flags & O_APPEND) != 0) return static_cast<std::int64_t>(status.st_size);
  if (::lseek(descriptor, 0, SEEK_CUR) != status.st_size) return std::nullopt;
  return static_cast<std::int64_t>(status.st_size);
}
std::optional<std::int64_t> current_size(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_size);
}
void cut_back(int descriptor, std::int64_t size) {
  // Back to the cut as well, so that whoever shares the open file (2>&1, or the commands
  // after this one in a redirected group) writes on from it and leaves no hole.
  if (::ftruncate(descriptor, static_cast<off_t>(size)) == 0) {
    ::lseek(descriptor, static_cast<off_t>(size), SEEK_SET);
  }
}
#endif

}  // namespace

bool ByteSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::optional<std::size_t> written = write_some(bytes);
    // A sink that takes nothing would never take the rest either.
    if (!written || *written == 0) return false;
    bytes.remove_prefix(*written < bytes.size() ? *written : bytes.size());
  }
  return true;
}

std::optional<std::size_t> DescriptorSink::write_some(std::string_view bytes) {
  if (!looked_at_file_) {
    looked_at_file_ = true;
    end_before_ = end_written_at(descriptor_);
  }
  for (;;) {
#ifdef _WIN32
    // At most 1 GiB a call keeps the unsigned count of _write far from overflow.
    const unsigned request =
        bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes.size());
    const int written = ::_write(descriptor_, bytes.data(), request);
#else
    const auto written = ::write(descriptor_, bytes.data(), bytes.size());
#endif
    if (written >= 0) {
      written_ += static_cast<std::uint64_t>(written);
      return static_cast<std::size_t>(written);
    }
    if (errno != EINTR) {
#ifdef _WIN32
      // A failed call may still have put part of its bytes in the file without saying
      // so (wine does at a file-size limit); they are this run's bytes too.
      unreported_ = request;
#endif
      return std::nullopt;
    }
  }
}

void DescriptorSink::take_back() {
  if (!end_before_ || written_ + unreported_ == 0) return;
  const std::optional<std::int64_t> size = current_size(descriptor_);
  // Any other size means that somebody else wrote too: their bytes are not ours to cut.
  const std::int64_t ours = *end_before_ + static_cast<std::int64_t>(written_);
  if (size && *size >= ours && *size <= ours + static_cast<std::int64_t>(unreported_)) {
    cut_back(descriptor_, *end_before_);
  }
  end_before_.reset();
}

}  // namespace quillstone
