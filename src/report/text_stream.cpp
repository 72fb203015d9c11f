#include "report/text_stream.h"

#include <charconv>
#include <cstring>

namespace quillstone {

void TextStream::write(std::string_view text) {
  while (!text.empty()) {
    const auto lf = text.find('\n');
    if (lf == std::string_view::npos) {
      pending_.append(text);
      break;
    }
    pending_.append(text.substr(0, lf));
    pending_.append("\r\n");
    text.remove_prefix(lf + 1);
  }
  if (buffering_ == Buffering::InChunks && pending_.size() >= kFlushThreshold) flush();
}

void TextStream::write_number(std::int64_t value) {
  // An int64_t needs at most 20 characters, sign included, so to_chars cannot run out of room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TextStream::flush() {
  if (pending_.empty()) return;
  // Bytes that cannot fit are not begun: what they belong to is then missing, not cut short.
  if (all_written_) all_written_ = !sink_.cannot_fit(pending_.size()) && sink_.write(pending_);
  pending_.clear();
}

}  // namespace quillstone
