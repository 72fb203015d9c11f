/*
 * Picks the date during preprocessing, a defined macro winning.
 */
#include "cli/build_date.h"

namespace quillstone {

std::string_view build_date() {
#ifdef QUILLSTONE_BUILD_DATE
  return QUILLSTONE_BUILD_DATE;
#else
  // Keeps its old value until this file is recompiled.
  return __DATE__;
#endif
}

}  // namespace quillstone
