/*
 * Returns string 1 by reference, with a static empty string standing in so that the reference
 * never dangles.
 */
#include "count/count_request.h"

namespace quillstone {

const std::string& PatternList::first() const {
  static const std::string kNone;
  return strings.empty() ? kNone : strings.front();
}

}  // namespace quillstone
