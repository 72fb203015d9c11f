#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "io/byte_source.h"

namespace quillstone {

/// The input file, opened for reading in binary mode. The program does its own
/// text-mode translation (see RecordAssembler), so no platform translates anything here.
/// Move-only; the destructor closes the file.
///
/// This is the one place that talks to the platform's read calls: short reads are
/// continued and interrupted calls retried here, and any other fault comes back as a
/// failed ReadResult, never as the end of the file.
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
#ifdef _WIN32
  /// Opens `path` by its wide name, which the code page may not be able to hold.
  static InputFile open(const std::wstring& path);
#endif

  bool is_open() const { return descriptor_ >= 0; }

  /// Reads up to `capacity` bytes from the file position.
  ReadResult read(char* destination, std::size_t capacity) override;

  /// The size a regular file had when it was opened, else -1. A file still being
  /// written is counted up to this size, however many threads count it.
  std::int64_t size() const override { return size_at_open_; }
  /// Reads at `offset` without moving the file position, safe from several threads.
  ReadResult read_at(std::uint64_t offset, char* destination, std::size_t capacity) const override;
  /// On Windows a handle of its own, since one synchronous handle serves its positioned
  /// reads one at a time; elsewhere null, as positioned reads already run side by side.
  std::unique_ptr<RandomAccessSource> reader_for_thread() const override;

  void close();

 private:
  InputFile(int descriptor, std::int64_t size) : descriptor_(descriptor), size_at_open_(size) {}
  /// The InputFile for a descriptor just opened, or a closed one for -1 or a directory.
  static InputFile adopt(int descriptor);
  int descriptor_ = -1;
  std::int64_t size_at_open_ = -1;
};

}  // namespace quillstone
