#pragma once

#include <cstddef>
#include <cstdint>

namespace quillstone {

/// A file's bytes mapped read-only into memory, so that they are read where they lie
/// instead of being copied into a buffer first: over a log in the page cache the copy
/// was the larger part of counting one string.
///
/// A file cut short while it is mapped would end the process on the first load past its
/// new end. Such a load reads zeros instead, and the mapping remembers that it is no
/// longer intact: its reader then fails the count as a read of a file cut short would.
/// Move-only; the destructor unmaps. Where the platform maps nothing, map() gives an
/// empty mapping and the file is read as before.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile() { unmap(); }

  /// Maps the first `size` bytes of the open file `descriptor`; empty where that fails.
  static MappedFile map(int descriptor, std::uint64_t size);

  explicit operator bool() const { return data_ != nullptr; }
  const char* data() const { return data_; }
  std::uint64_t size() const { return size_; }
  /// False once a load found the file shorter than it was mapped.
  bool intact() const;
  /// Lets go of the memory of the whole pages within [offset, offset + length): the
  /// bytes stay readable, read again from the file when loaded, so that a long count
  /// keeps a few pages of the file resident, not all of them.
  void release(std::uint64_t offset, std::uint64_t length) const;

 private:
  MappedFile(char* data, std::uint64_t size, int slot) : data_(data), size_(size), slot_(slot) {}
  void unmap();
  char* data_ = nullptr;
  std::uint64_t size_ = 0;
  int slot_ = -1;  ///< where the fault handler finds this mapping
};

}  // namespace quillstone
