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
class RecordAssembler {
 public:
  /// Translates `raw` and calls `on_record(std::string_view)` for every record it
  /// completes. A partial record and a CR at the very end wait for the next piece.
  template <class OnRecord>
  void feed(std::string_view raw, OnRecord&& on_record);

  /// End of input: a waiting CR stays a CR, and the partial record, if any, is the last.
  template <class OnRecord>
  void finish(OnRecord&& on_record);

  /// True when nothing is waiting: the next byte fed starts a record.
  bool at_record_start() const { return length_ == 0 && !cr_pending_; }

 private:
  template <class OnRecord>
  void append(char byte, OnRecord& on_record) {
    record_[length_++] = byte;
    if (record_complete(byte, length_)) {
      on_record(std::string_view(record_.data(), length_));
      length_ = 0;
    }
  }

  // What waits between two pieces. Invariant: `length_` < kMaxRecordLength, the first
  // `length_` bytes of `record_` are a record begun but not complete, and `cr_pending_`
  // says that the last raw byte fed was a CR not yet in `record_`.
  std::array<char, kMaxRecordLength> record_{};
  std::size_t length_ = 0;
  bool cr_pending_ = false;
};

template <class OnRecord>
void RecordAssembler::feed(std::string_view raw, OnRecord&& on_record) {
  std::size_t at = 0;
  while (at < raw.size()) {
    if (cr_pending_) {
      cr_pending_ = false;
      if (raw[at] == '\n') {
        append('\n', on_record);
        ++at;
        continue;
      }
      append('\r', on_record);
    }
    // Copy the run up to the next CR or LF, or as much as fills the record.
    const char* run = raw.data() + at;
    const std::size_t room = kMaxRecordLength - length_;
    std::size_t span = raw.size() - at < room ? raw.size() - at : room;
    if (const char* lf = find_byte(run, span, '\n')) span = static_cast<std::size_t>(lf - run);
    if (const char* cr = find_byte(run, span, '\r')) span = static_cast<std::size_t>(cr - run);
    std::memcpy(record_.data() + length_, run, span);
    length_ += span;
    at += span;
    if (length_ == kMaxRecordLength) {
      on_record(std::string_view(record_.data(), length_));
      length_ = 0;
    } else if (at < raw.size()) {
      // The run stopped at a line-end byte.
      if (raw[at] == '\r') {
        cr_pending_ = true;
      } else {
        append('\n', on_record);
      }
      ++at;
    }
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
