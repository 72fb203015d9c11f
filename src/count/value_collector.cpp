#include "count/value_collector.h"

#include <cstring>

#include "count/record.h"
#include "count/record_search.h"

namespace quillstone {

void enter_value(const ValueCandidate& candidate, std::size_t length, ValueTable& table) {
  if (candidate[0] == 0) return;
  for (int slot = 0; slot < ValueTable::kSlots; ++slot) {
    auto& bytes = table.slots[slot];
    if (!table.in_use(slot)) {
      std::memcpy(bytes.data(), candidate.data(), length);
      bytes[length] = 0;
      return;
    }
    if (same_bytes(bytes.data(), candidate.data(), length)) return;
  }
}

void enter_value_at(const char* at, const char* end, std::size_t length, ValueBytes bytes,
                    ValueTable& table) {
  ValueCandidate candidate{};
  std::size_t filled = 0;
  for (; filled < length && at < end; ++at) {
    if (bytes == ValueBytes::Raw && drops_out(at, end)) continue;
    candidate[filled++] = *at;
    if (*at == '\n') break;  // a record holds an LF only as its last byte
  }
  enter_value(candidate, length, table);
}

void collect_values(std::string_view record, const ValueRequest& request, ValueTable& table) {
  const std::string_view marker = request.marker;
  const std::string_view text = searchable_part(record);
  for (auto at = find_bytes(text, marker); at != std::string_view::npos;
       at = find_bytes(text, marker, at + 1)) {
    enter_value_at(record.data() + at + marker.size(), record.data() + record.size(),
                   request.length, ValueBytes::Record, table);
  }
}

}  // namespace quillstone
