/*
 * Hands out records as views into one text buffer, translating another chunk only when the text
 * left there holds neither an LF nor a full record. The unfinished tail then moves to the front,
 * which overwrites records already handed out. A CR is held back across chunks until the next byte
 * decides it.
 */
#include "count/record_reader.h"

#include <cstring>

namespace quillstone {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFileMark = 0x1A;

}  // namespace

// A chunk size of 0 becomes 1, since a read of no bytes would look like the end of input.
RecordReader::RecordReader(ByteSource& source, std::size_t chunk_size)
    : source_(source),
      raw_(chunk_size == 0 ? 1 : chunk_size),
      // A partial record, one translated chunk and the CR carried over from the chunk before.
      text_(kMaxRecordLength + raw_.size() + 1) {}

bool RecordReader::next(std::string_view& record) {
  for (;;) {
    const std::size_t available = text_end_ - text_begin_;
    // An LF past the limit must wait: 1024 bytes and then an LF give a full record, then the LF
    // alone.
    const std::size_t window = available < kMaxRecordLength ? available : kMaxRecordLength;
    const char* start = text_.data() + text_begin_;
    if (const void* lf = std::memchr(start, kLineFeed, window)) {
      record = take(static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1);
      return true;
    }
    if (available >= kMaxRecordLength) {
      record = take(kMaxRecordLength);
      return true;
    }
    if (input_ended_) {
      if (available == 0) return false;
      record = take(available);
      return true;
    }
    // May add no text, as when the chunk is a single CR; the loop then reads again.
    refill();
  }
}

std::string_view RecordReader::take(std::size_t length) {
  const std::string_view record(text_.data() + text_begin_, length);
  text_begin_ += length;
  return record;
}

void RecordReader::refill() {
  const std::size_t carried = text_end_ - text_begin_;
  std::memmove(text_.data(), text_.data() + text_begin_, carried);
  text_begin_ = 0;
  text_end_ = carried;

  const std::size_t got = source_.read(raw_.data(), raw_.size());
  if (got == 0) {
    if (cr_pending_) text_[text_end_++] = kCarriageReturn;
    cr_pending_ = false;
    input_ended_ = true;
    return;
  }
  char* out = text_.data() + text_end_;
  for (std::size_t i = 0; i < got; ++i) {
    const char byte = raw_[i];
    // Settles the held CR before looking at this byte, so CR CR LF gives CR LF and a CR before
    // 0x1A is kept.
    if (cr_pending_) {
      cr_pending_ = false;
      if (byte == kLineFeed) {
        *out++ = kLineFeed;
        continue;
      }
      *out++ = kCarriageReturn;
    }
    if (byte == kCarriageReturn) {
      cr_pending_ = true;
    } else if (byte == kEndOfFileMark) {
      input_ended_ = true;
      break;
    } else {
      *out++ = byte;
    }
  }
  text_end_ = static_cast<std::size_t>(out - text_.data());
}

}  // namespace quillstone
