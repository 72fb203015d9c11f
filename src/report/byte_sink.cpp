#include "report/byte_sink.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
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
/// Nothing the run can ask of the handle it is given tells whether another handle has
/// the file open, and the handles a shell redirects to share writing; the size check
/// before the cut is all there is.
bool cut_back_alone(int descriptor, std::int64_t start, std::int64_t smallest,
                    std::int64_t largest) {
  const std::optional<std::int64_t> size = current_size(descriptor);
  if (!size || *size < smallest || *size > largest) return false;
  // Back to the cut as well, so that whoever shares the handle (2>&1) writes on from it.
  if (::_chsize_s(descriptor, start) != 0) return false;
  ::_lseeki64(descriptor, start, SEEK_SET);
  return true;
}
#else
/// Where the next write to a regular file lands, and the file's size then.
struct WriteSpot {
  std::int64_t offset;
  std::int64_t size;
};

/// The write spot of the regular file behind `descriptor`; no value for anything else.
std::optional<WriteSpot> write_spot(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const auto size = static_cast<std::int64_t>(status.st_size);
  // With O_APPEND (>>) every write goes to the end, wherever the position stands.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags != -1 && (flags & O_APPEND) != 0) return WriteSpot{size, size};
  const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
  if (position < 0) return std::nullopt;
  return WriteSpot{static_cast<std::int64_t>(position), size};
}

std::optional<std::int64_t> end_written_at(int descriptor) {
  const std::optional<WriteSpot> spot = write_spot(descriptor);
  if (!spot || spot->offset != spot->size) return std::nullopt;
  return spot->size;
}
std::optional<std::int64_t> current_size(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_size);
}

/// The process's file-size limit (ulimit -f) stops a write at the limit.
bool beyond_size_limit(std::int64_t offset, std::size_t length) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  return static_cast<std::uint64_t>(offset) + length > static_cast<std::uint64_t>(limit.rlim_cur);
}

/// Asks the file system for the blocks the bytes need, without changing the file's size:
/// only a refusal for want of room is an answer. Blocks that a row then does not fill (a
/// refusal part-way, a write that fails later) stay the file's past its end, where the
/// next row goes; a cut gives them back, and nothing else may, since another program may
/// be appending into them.
bool no_room_for(int descriptor, std::int64_t offset, std::size_t length) {
#ifdef __linux__
  if (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) == 0) {
    return false;
  }
  return errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
#else
  (void)descriptor, (void)offset, (void)length;
  return false;
#endif
}

#ifdef F_SETLEASE
/// A write lease on the file behind a descriptor, for as long as this lives. The kernel
/// grants one only on a file of this process's owner (or with CAP_LEASE) for which no
/// other open file description exists, and while it is held another process's open of
/// the file waits; so whatever is checked under it cannot change behind the check,
/// except through the very open file this process writes (which is the caller's own).
class WriteLease {
 public:
  explicit WriteLease(int descriptor) : descriptor_(descriptor) {
    saved_signal_ = ::fcntl(descriptor, F_GETSIG);
    if (saved_signal_ < 0 || ::fcntl(descriptor, F_GETOWN_EX, &saved_owner_) != 0) return;
    // A waiting open announces itself by a signal, SIGIO unless told otherwise, which
    // would end the run. SIGURG is ignored unless a handler is set: the lease is let go
    // at once anyway, and the open then goes on.
    if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0) return;
    signal_changed_ = true;
    held_ = ::fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0;
  }
  ~WriteLease() {
    if (held_) ::fcntl(descriptor_, F_SETLEASE, F_UNLCK);
    // The open file may be shared with the shell: leave its signal and owner as found.
    if (signal_changed_) {
      ::fcntl(descriptor_, F_SETSIG, saved_signal_);
      ::fcntl(descriptor_, F_SETOWN_EX, &saved_owner_);
    }
  }
  WriteLease(const WriteLease&) = delete;
  WriteLease& operator=(const WriteLease&) = delete;
  bool held() const { return held_; }

 private:
  int descriptor_;
  int saved_signal_ = -1;
  f_owner_ex saved_owner_{};
  bool signal_changed_ = false;
  bool held_ = false;
};
#endif

/// Cuts the file back to `start` when its size lies between `smallest` and `largest`,
/// the sizes that this sink's own bytes alone give it, and no other open file
/// description of the file exists from the check to the cut. True when cut.
bool cut_back_alone(int descriptor, std::int64_t start, std::int64_t smallest,
                    std::int64_t largest) {
#ifdef F_SETLEASE
  const WriteLease lease(descriptor);
  if (!lease.held()) return false;
  // Any other size means that somebody else wrote too: their bytes are not ours to cut.
  const std::optional<std::int64_t> size = current_size(descriptor);
  if (!size || *size < smallest || *size > largest) return false;
  if (::ftruncate(descriptor, static_cast<off_t>(start)) != 0) return false;
  // Back to the cut as well, so that whoever shares the open file (2>&1, or the commands
  // after this one in a redirected group) writes on from it and leaves no hole.
  ::lseek(descriptor, static_cast<off_t>(start), SEEK_SET);
  return true;
#else
  (void)descriptor, (void)start, (void)smallest, (void)largest;
  return false;
#endif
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

bool DescriptorSink::cannot_fit(std::size_t size) {
#ifdef _WIN32
  // No file-size limit on Windows, and a full disk shows only in the write.
  (void)size;
  return false;
#else
  if (size == 0) return false;
  const std::optional<WriteSpot> spot = write_spot(descriptor_);
  if (!spot) return false;
  return beyond_size_limit(spot->offset, size) || no_room_for(descriptor_, spot->offset, size);
#endif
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

Leftover DescriptorSink::take_back() {
  if (!end_before_ || written_ + unreported_ == 0) return Leftover::None;
  const std::int64_t start = *end_before_;
  end_before_.reset();
  const std::int64_t ours = start + static_cast<std::int64_t>(written_);
  const bool cut =
      cut_back_alone(descriptor_, start, ours, ours + static_cast<std::int64_t>(unreported_));
  // Bytes that a failed call may or may not have put there are not said to stay.
  return cut || written_ == 0 ? Leftover::None : Leftover::PartialRow;
}

}  // namespace quillstone
