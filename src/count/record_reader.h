#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "count/byte_source.h"

namespace quillstone {

/// Longest record: a line longer than this is split into several records.
inline constexpr std::size_t kMaxRecordLength = 1024;

/// Chunk read from the input at a time, unless a caller asks for another size.
inline constexpr std::size_t kDefaultChunkSize = 256 * 1024;

/// Turns raw input bytes into records, applying the text-mode rules on the way:
/// CR LF reads as LF, a lone CR stays, and a 0x1A byte ends the input.
///
/// A record is the next run of translated bytes up to and including the first LF, or
/// the next kMaxRecordLength bytes if no LF comes sooner, or whatever remains before the
/// end of input. Records come out exactly as if they had been read one line at a time,
/// whatever the chunk size; tests rely on that by reading with chunks as small as 1.
class RecordReader {
 public:
  explicit RecordReader(ByteSource& source, std::size_t chunk_size = kDefaultChunkSize);

  /// Sets `record` to the next record and returns true, or returns false at the end of
  /// input. The view stays valid until the next call.
  bool next(std::string_view& record);

 private:
  /// Moves the unconsumed text to the front, reads one chunk and appends its
  /// translation. Marks the input ended when the source has nothing more or a 0x1A
  /// byte turns up.
  void refill();
  std::string_view take(std::size_t length);

  ByteSource& source_;
  std::vector<char> raw_;
  /// Translated text; bytes in [text_begin_, text_end_) have not been handed out yet,
  /// and always form a partial record while the input has not ended.
  std::vector<char> text_;
  std::size_t text_begin_ = 0;
  std::size_t text_end_ = 0;
  /// A CR that ended the last chunk: whether it stays depends on the next byte.
  bool cr_pending_ = false;
  bool input_ended_ = false;
};

}  // namespace quillstone
