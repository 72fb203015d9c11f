#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillstone {

/// Where the program's bytes finally go: a file descriptor, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  /// Writes all of `bytes`, going on after a short write; false as soon as the sink
  /// fails or takes nothing, so that the caller can tell a row that did not arrive.
  bool write(std::string_view bytes);

  /// Takes back what was written, where that is known to be safe; see DescriptorSink.
  /// Elsewhere nothing is done.
  virtual void take_back() {}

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

  /// Cuts a regular file back to the size it had just before this sink's first byte,
  /// when it was written at its end (as with > and >>) and has grown by exactly the bytes
  /// written here since: a row cut short then leaves no part of itself for the next
  /// appended row to be glued onto. A best effort, not a lock: a writer that slips in
  /// between is not guarded against. Pipes, terminals and files written elsewhere than
  /// at their end are left as they are.
  void take_back() override;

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
