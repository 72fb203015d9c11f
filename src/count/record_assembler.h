#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "count/record.h"
#include "search/byte_search.h"

namespace quillstone {

/// Builds records (see record.h) from raw input handed over piece by piece, applying the
/// text-mode rules on the way: CR LF reads as LF and a lone CR stays. (A 0x1A byte ends
/// the input; the caller stops feeding there.) Records come out exactly as if they had
/// been read one line at a time, however the input is cut into pieces.
///
/// Only a CR directly before an LF reads differently from its raw bytes, so the raw text
/// is searched for LFs alone, each byte once: between two LFs the bytes go into records
/// as they are, and a CR is looked at only where it stands just before an LF or at the
/// end of a piece. A record that lies whole and untranslated in the piece is handed out
/// where it lies, without a copy.
class RecordAssembler {
 public:
  /// Translates `raw` and calls `on_record(std::string_view)` for every record it
  /// completes; the view lasts until the call returns. A partial record and a CR at the
  /// very end wait for the next piece.
  template <class OnRecord>
  void feed(std::string_view raw, OnRecord&& on_record);

  /// End of input: a waiting CR stays a CR, and the partial record, if any, is the last.
  template <class OnRecord>
  void finish(OnRecord&& on_record);

  /// True when nothing is waiting: the next byte fed starts a record.
  bool at_record_start() const { return length_ == 0 && !cr_pending_; }

  /// Raw bytes that complete the record begun, if none of them is an LF and the last is
  /// no CR; always at least 1. Feeding no more than these ends no record too early.
  std::size_t bytes_to_fill() const {
    const std::size_t waiting = length_ + (cr_pending_ ? 1 : 0);
    return waiting < kMaxRecordLength ? kMaxRecordLength - waiting : 1;
  }

 private:
  template <class OnRecord>
  void append(char byte, OnRecord& on_record) {
    record_[length_++] = byte;
    if (record_complete(byte, length_)) {
      on_record(std::string_view(record_.data(), length_));
      length_ = 0;
    }
  }

  /// Adds `size` translated bytes that hold no LF to the records, cutting a record at
  /// every kMaxRecordLength bytes.
  template <class OnRecord>
  void append_run(const char* bytes, std::size_t size, OnRecord& on_record);

  // What waits between two pieces. Invariant: `length_` < kMaxRecordLength, the first
  // `length_` bytes of `record_` are a record begun but not complete, and `cr_pending_`
  // says that the last raw byte fed was a CR not yet in `record_`: whether it stays
  // depends on the first byte of the next piece.
  std::array<char, kMaxRecordLength> record_{};
  std::size_t length_ = 0;
  bool cr_pending_ = false;
};

template <class OnRecord>
void RecordAssembler::append_run(const char* bytes, std::size_t size, OnRecord& on_record) {
  while (size != 0) {
    if (length_ == 0 && size >= kMaxRecordLength) {
      on_record(std::string_view(bytes, kMaxRecordLength));
      bytes += kMaxRecordLength;
      size -= kMaxRecordLength;
      continue;
    }
    const std::size_t room = kMaxRecordLength - length_;
    const std::size_t taken = size < room ? size : room;
    std::memcpy(record_.data() + length_, bytes, taken);
    length_ += taken;
    bytes += taken;
    size -= taken;
    if (length_ == kMaxRecordLength) {
      on_record(std::string_view(record_.data(), length_));
      length_ = 0;
    }
  }
}

template <class OnRecord>
void RecordAssembler::feed(std::string_view raw, OnRecord&& on_record) {
  const char* at = raw.data();
  const char* const end = at + raw.size();
  if (at == end) return;
  if (cr_pending_) {
    cr_pending_ = false;
    if (*at == '\n') {
      append('\n', on_record);
      ++at;
    } else {
      append('\r', on_record);
    }
  }
  while (at < end) {
    const char* const lf = find_byte(at, static_cast<std::size_t>(end - at), '\n');
    if (lf == nullptr) {
      // No LF in the rest of the piece: a CR at its end may still read as part of CR LF.
      const char* const kept = end[-1] == '\r' ? end - 1 : end;
      append_run(at, static_cast<std::size_t>(kept - at), on_record);
      cr_pending_ = kept != end;
      return;
    }
    const bool cr_drops = lf > at && lf[-1] == '\r';
    const auto line = static_cast<std::size_t>(lf + 1 - at);
    if (length_ == 0 && !cr_drops && line <= kMaxRecordLength) {
      on_record(std::string_view(at, line));
    } else {
      append_run(at, line - 1 - (cr_drops ? 1 : 0), on_record);
      append('\n', on_record);
    }
    at = lf + 1;
  }
}

template <class OnRecord>
void RecordAssembler::finish(OnRecord&& on_record) {
  if (cr_pending_) {
    cr_pending_ = false;
    append('\r', on_record);
  }
  if (length_ != 0) {
    on_record(std::string_view(record_.data(), length_));
    length_ = 0;
  }
}

}  // namespace quillstone
