#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillstone {

/// What a failed row left in its sink once the sink was asked to take it back.
enum class Leftover {
  /// Nothing that would glue onto the next row: the file is as it was before the row,
  /// nothing reached it, or the sink is no regular file written at its end.
  None,
  /// Part of the row stays at the end of a regular file: cutting it away could not be
  /// known to spare the bytes of another program that has the file open too.
  PartialRow,
};

/// Where the program's bytes finally go: a file descriptor, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  /// Writes all of `bytes`, going on after a short write; false as soon as the sink
  /// fails or takes nothing, so that the caller can tell a row that did not arrive.
  bool write(std::string_view bytes);

  /// Whether `size` bytes written next are known not to fit, so that they can be held
  /// back whole instead of being cut short part-way; see DescriptorSink. False where
  /// nothing is known.
  virtual bool cannot_fit(std::size_t /*size*/) { return false; }

  /// Takes back what was written, where that is known to be safe; see DescriptorSink.
  /// Elsewhere nothing is done.
  virtual Leftover take_back() { return Leftover::None; }

 private:
  /// Writes some of `bytes` and says how many; no value when the sink has failed.
  virtual std::optional<std::size_t> write_some(std::string_view bytes) = 0;
};

/// Collects everything written, for in-process runs.
class StringSink final : public ByteSink {
 public:
  const std::string& bytes() const { return bytes_; }

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override {
    bytes_.append(bytes);
    return bytes.size();
  }
  std::string bytes_;
};

/// Writes to an open file descriptor (1 or 2).
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}

  /// For a regular file, on POSIX systems: whether the bytes would run past the
  /// process's file-size limit, or (Linux) the file system has no room for them. Any
  /// other answer, or none, means that they may fit.
  bool cannot_fit(std::size_t size) override;

  /// Cuts a regular file back to the size it had just before this sink's first byte,
  /// when it was written at its end (as with > and >>) and has grown by exactly the bytes
  /// written here since: a row cut short then leaves no part of itself for the next
  /// appended row to be glued onto. On Linux the cut is made only while the kernel
  /// confirms, with a write lease, that no other open file description of the file
  /// exists, so no other program's bytes can land between the check and the cut (those
  /// who share this sink's own open file, as a redirected group of commands does, are
  /// the caller's own). Where that cannot be confirmed (another program has the file
  /// open, a file of another owner, a file system without leases, other POSIX systems)
  /// the part stays and the answer says so. On Windows the size check alone decides.
  /// Pipes, terminals and files written elsewhere than at their end are left as they are.
  Leftover take_back() override;

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override;
  int descriptor_;
  bool looked_at_file_ = false;
  /// The file's size before the first byte, when it is a regular file written at its end.
  std::optional<std::int64_t> end_before_;
  std::uint64_t written_ = 0;
  /// Bytes of a failed write that may have reached the file all the same (Windows only).
  std::uint64_t unreported_ = 0;
};

}  // namespace quillstone
