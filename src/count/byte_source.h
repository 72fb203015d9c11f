#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace quillstone {

/// Untranslated input bytes, read front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `capacity` bytes; returns how many were read, 0 at end of input.
  virtual std::size_t read(char* destination, std::size_t capacity) = 0;
};

/// Input held in memory, for in-process tests and the fuzz target.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : remaining_(bytes) {}
  std::size_t read(char* destination, std::size_t capacity) override {
    const std::size_t count = capacity < remaining_.size() ? capacity : remaining_.size();
    if (count != 0) std::memcpy(destination, remaining_.data(), count);
    remaining_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view remaining_;
};

}  // namespace quillstone
