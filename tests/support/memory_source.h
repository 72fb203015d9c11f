#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/byte_source.h"

namespace quillstone::testing {

/// Input held in memory, for in-process tests and the fuzz target.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : remaining_(bytes) {}
  ReadResult read(char* destination, std::size_t capacity) override {
    const std::size_t count = capacity < remaining_.size() ? capacity : remaining_.size();
    if (count != 0) std::memcpy(destination, remaining_.data(), count);
    remaining_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view remaining_;
};

/// Input held in memory with random access, for tests of the threaded count.
class MemoryFile final : public RandomAccessSource {
 public:
  explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  ReadResult read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(capacity, bytes_.size() - offset);
    std::memcpy(destination, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::string_view bytes_;
};

}  // namespace quillstone::testing
