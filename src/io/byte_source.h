#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quillstone {

/// What one read gave: the number of bytes read, 0 only at the end of input, or no value
/// when the read failed. A failure is never passed off as the end of the input.
using ReadResult = std::optional<std::size_t>;

/// Untranslated input bytes, read front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `capacity` bytes; fewer only at the end of input.
  virtual ReadResult read(char* destination, std::size_t capacity) = 0;
};

/// Input whose bytes can be read at any offset, by several threads at once.
class RandomAccessSource {
 public:
  virtual ~RandomAccessSource() = default;
  /// The number of bytes, or -1 when the input is not a plain file of known size.
  virtual std::int64_t size() const = 0;
  /// Reads up to `capacity` bytes at `offset`; fewer only where the input ends.
  virtual ReadResult read_at(std::uint64_t offset, char* destination,
                             std::size_t capacity) const = 0;
  /// A reader of the same bytes for one thread, where the platform would otherwise queue
  /// the positioned reads of all threads behind one another; null when this source
  /// serves every thread as well.
  virtual std::unique_ptr<RandomAccessSource> reader_for_thread() const { return nullptr; }
};

}  // namespace quillstone
