#include "count/count_results.h"

#include <cstring>

namespace quillstone {

int ValueTable::used_slots() const {
  int used = 0;
  while (used < capacity && in_use(used)) ++used;
  return used;
}

std::string_view ValueTable::shown(int slot) const {
  const auto& bytes = slots[slot];
  return std::string_view(bytes.data(), std::strlen(bytes.data()));
}

CountResults CountResults::for_run(const RunSettings& settings) {
  CountResults results;
  if (settings.longest_run_wanted) results.max_run = 0;
  if (settings.values_wanted) results.value_count = 0;
  return results;
}

}  // namespace quillstone
