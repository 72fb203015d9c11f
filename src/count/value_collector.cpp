#include "count/value_collector.h"

#include <algorithm>
#include <cstring>

#include "count/record_search.h"

namespace quillstone {
namespace {

/// The value starting at `offset`, with zero bytes where the record has ended.
ValueCandidate value_at(std::string_view record, std::size_t offset, std::size_t length) {
  ValueCandidate candidate{};
  if (offset < record.size()) {
    std::memcpy(candidate.data(), record.data() + offset, std::min(length, record.size() - offset));
  }
  return candidate;
}

}  // namespace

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

void collect_values(std::string_view record, const ValueRequest& request, ValueTable& table) {
  const std::string_view marker = request.marker;
  const std::string_view text = searchable_part(record);
  for (auto at = find_bytes(text, marker); at != std::string_view::npos;
       at = find_bytes(text, marker, at + 1)) {
    enter_value(value_at(record, at + marker.size(), request.length), request.length, table);
  }
}

}  // namespace quillstone
