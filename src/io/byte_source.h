#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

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
  /// Up to `capacity` of the next bytes where they lie in memory, not copied, where the
  /// source holds them so: the `before` bytes of the input before them stand just before
  /// them, and `after` bytes past them may be loaded. Empty where it cannot give them so;
  /// read() then goes on from the same place.
  virtual std::string_view next_in_place(std::size_t capacity, std::size_t before,
                                         std::size_t after) {
    (void)capacity, (void)before, (void)after;
    return {};
  }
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
  /// The whole input in memory, size() bytes, where it is mapped; null where it is read.
  virtual const char* bytes_in_place() const { return nullptr; }
  /// False once the bytes in place were found cut short: what was loaded from them since
  /// is not the input's, and counting them is a failed read.
  virtual bool in_place_intact() const { return true; }
  /// The reader is done with the bytes in place [offset, offset + length), each released
  /// once: they stay readable, but need hold no memory.
  virtual void release_in_place(std::uint64_t offset, std::uint64_t length) const {
    (void)offset, (void)length;
  }
};

}  // namespace quillstone
