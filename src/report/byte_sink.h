#pragma once

#include <cstddef>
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

 private:
  std::optional<std::size_t> write_some(std::string_view bytes) override;
  int descriptor_;
};

}  // namespace quillstone
