#pragma once

#include <cstddef>

#include "search/text_bytes.h"

namespace quillstone {

// What one record is, the unit every count is made of. Input is read as a Windows text
// stream reads it: CR LF reads as LF, a lone CR stays, and a 0x1A byte ends the input. A
// record is then the next run of those bytes up to and including the first LF, or the
// next kMaxRecordLength bytes if no LF comes sooner, or what is left at the end of input.
// A line longer than a record is therefore counted as several records.

/// Longest record. (The end mark, kEndOfFileMark, is in search/text_bytes.h.)
inline constexpr std::size_t kMaxRecordLength = 1024;
// The block loop hands the shape scan's long lines to the record cuts: a line is long
// exactly when it is more than one record.
static_assert(kMaxRecordLength == kLongLine, "a long line is one that spans records");

/// Whether a record whose latest byte is `last`, `length` bytes long so far, is complete.
constexpr bool record_complete(char last, std::size_t length) {
  return last == '\n' || length == kMaxRecordLength;
}

/// Whether a line with `raw_length` untranslated bytes before its LF (or so far, while its
/// LF has not come) is sure to be a single record. Translation only ever drops bytes, so
/// fewer raw bytes than a record always fit in one, whatever CR bytes they hold.
constexpr bool fits_one_record(std::size_t raw_length) { return raw_length < kMaxRecordLength; }

/// Whether the raw byte at `at` reads as nothing: a CR directly before an LF.
inline bool drops_out(const char* at, const char* end) {
  return at[0] == '\r' && at + 1 < end && at[1] == '\n';
}

}  // namespace quillstone
