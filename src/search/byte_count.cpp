#include "search/byte_count.h"

#include <cassert>

namespace quillstone {

ByteNeedles prepare_byte_needles(std::string_view bytes) {
  assert(bytes.size() < ByteNeedles::kNone);
  ByteNeedles needles;
  needles.bytes.assign(bytes);
  needles.needle_of.fill(ByteNeedles::kNone);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    assert(needles.needle_of[static_cast<unsigned char>(bytes[i])] == ByteNeedles::kNone);
    needles.needle_of[static_cast<unsigned char>(bytes[i])] = static_cast<std::uint8_t>(i);
  }
  return needles;
}

void count_bytes_scalar(const char* text, std::size_t size, const ByteNeedles& needles,
                        std::uint64_t* counts) {
  for (std::size_t at = 0; at < size; ++at) {
    const std::uint8_t needle = needles.needle_of[static_cast<unsigned char>(text[at])];
    if (needle != ByteNeedles::kNone) ++counts[needle];
  }
}

}  // namespace quillstone
