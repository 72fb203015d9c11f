// The single-string scan (needle_scan.h) with SSE2, which every x86-64 CPU has; twin of
// find_matches_scalar.
#include "search/needle_confirm.h"
#include "search/needle_search.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("sse2")
#include "search/vector_sse2.h"
// The vector header first: it names the namespace of the generic body.
#include "search/needle_scan.h"

namespace quillstone {

std::size_t find_matches_sse2(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions) {
  return sse2::find_matches(text, size, readable, needle, positions);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
