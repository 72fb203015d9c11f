#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "count/byte_source.h"

namespace quillstone {

/// The input file, opened for reading in binary mode. The program does its own
/// text-mode translation (see RecordReader), so no platform translates anything here.
/// Move-only; the destructor closes the file.
class InputFile final : public ByteSource, public RandomAccessSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile() override { close(); }

  /// Opens `path` exactly as given (bytes in the system's code page). Returns a closed
  /// InputFile when the path does not name a readable regular file or device; a
  /// directory counts as unreadable.
  static InputFile open(const std::string& path);

  bool is_open() const { return descriptor_ >= 0; }

  /// Reads up to `capacity` bytes; returns how many were read, 0 at end of input or on
  /// a read error. Short reads and interrupted calls are handled here and nowhere else.
  std::size_t read(char* destination, std::size_t capacity) override;

  /// The file's size when it is a regular file, else -1.
  std::int64_t size() const override;
  /// Reads at `offset` without moving the file position, safe from several threads.
  std::size_t read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override;

  void close();

 private:
  explicit InputFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace quillstone
