#pragma once

#include <cstddef>
#include <cstdint>

namespace quillstone {

/// Untranslated input bytes, read front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `capacity` bytes; returns how many were read, 0 at end of input.
  virtual std::size_t read(char* destination, std::size_t capacity) = 0;
};

/// Input whose bytes can be read at any offset, by several threads at once.
class RandomAccessSource {
 public:
  virtual ~RandomAccessSource() = default;
  /// The number of bytes, or -1 when the input is not a plain file of known size.
  virtual std::int64_t size() const = 0;
  /// Reads up to `capacity` bytes at `offset`; returns how many were read, 0 at the end.
  virtual std::size_t read_at(std::uint64_t offset, char* destination,
                              std::size_t capacity) const = 0;
};

}  // namespace quillstone
