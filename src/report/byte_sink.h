#pragma once

#include <string>
#include <string_view>

namespace quillstone {

/// Where the program's bytes finally go: a file descriptor, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Takes the bytes as they are; a sink that cannot write drops them, because a run
  /// always finishes with status 0 and has nobody to tell.
  virtual void write(std::string_view bytes) = 0;
};

/// Collects everything written, for in-process runs.
class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

/// Writes to an open file descriptor (1 or 2), retrying short writes.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}
  void write(std::string_view bytes) override;

 private:
  int descriptor_;
};

}  // namespace quillstone
