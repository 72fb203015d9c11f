/*
 * Turns distinct bytes into a direct table from byte value to needle, which the scalar count
 * reads, and nibble tables per group for classifying whole registers.
 */
#include "search/byte_count.h"

#include <cassert>

#include "search/text_bytes.h"

namespace quillstone {

ByteNeedles prepare_byte_needles(std::string_view bytes) {
  // An index is stored in one byte where kNone means no needle, so no index may reach it.
  assert(bytes.size() < ByteNeedles::kNone);
  ByteNeedles needles;
  needles.bytes.assign(bytes);
  needles.needle_of.fill(ByteNeedles::kNone);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    assert(needles.needle_of[static_cast<unsigned char>(bytes[i])] == ByteNeedles::kNone);
    needles.needle_of[static_cast<unsigned char>(bytes[i])] = static_cast<std::uint8_t>(i);
  }
  const std::size_t groups = (bytes.size() + kClassNeedles - 1) / kClassNeedles;
  for (std::size_t group = 0; group < groups; ++group) {
    ByteClass& byte_class = needles.classes.emplace_back();
    // Nine needles make two groups, split at 9 * 1 / 2 = 4: needles 0 to 3, then 4 to 8.
    byte_class.first = bytes.size() * group / groups;
    byte_class.count = bytes.size() * (group + 1) / groups - byte_class.first;
    for (std::size_t bit = 0; bit < byte_class.count; ++bit) {
      const auto byte = static_cast<unsigned char>(bytes[byte_class.first + bit]);
      byte_class.low[byte & kLowNibble] |= static_cast<std::uint8_t>(1u << bit);
      byte_class.high[byte >> kNibbleBits] |= static_cast<std::uint8_t>(1u << bit);
    }
  }
  return needles;
}

void count_bytes_scalar(const char* text, std::size_t size, const ByteNeedles& needles,
                        std::uint64_t* counts) {
  for (std::size_t at = 0; at < size; ++at) {
    const std::uint8_t needle = needles.needle_of[static_cast<unsigned char>(text[at])];
    // Counts are added to, not cleared, so a vector twin's totals survive the call for its tail.
    if (needle != ByteNeedles::kNone) ++counts[needle];
  }
}

}  // namespace quillstone
