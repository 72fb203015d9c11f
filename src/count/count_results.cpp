/*
 * Finds the ends of the value list and of each value by their zero bytes, without consulting
 * `taken`.
 */
#include "count/count_results.h"

#include <cstring>

namespace quillstone {

int ValueTable::used_slots() const {
  int used = 0;
  while (used < kSlots && in_use(used)) ++used;
  return used;
}

std::string_view ValueTable::shown(int slot) const {
  const auto& bytes = slots[slot];
  return std::string_view(bytes.data(), std::strlen(bytes.data()));
}

}  // namespace quillstone
