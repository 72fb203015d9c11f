#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "search/byte_search.h"

namespace quillstone {

/// The part of a record that searches see: everything before its first zero byte, as a
/// C string would end there.
inline std::string_view searchable_part(std::string_view record) {
  const char* zero = find_byte(record.data(), record.size(), 0);
  return zero ? record.substr(0, static_cast<std::size_t>(zero - record.data())) : record;
}

/// Number of matches of `needle` in `text`, overlapping ones included (aa occurs 3
/// times in aaaa). An empty needle counts 0: it would match everywhere without end.
inline std::int64_t count_overlapping(std::string_view text, std::string_view needle) {
  if (needle.empty()) return 0;
  std::int64_t count = 0;
  for (auto at = find_bytes(text, needle); at != std::string_view::npos;
       at = find_bytes(text, needle, at + 1))
    ++count;
  return count;
}

}  // namespace quillstone
