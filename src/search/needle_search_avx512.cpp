// The single-string scan (needle_scan.h) with AVX-512 (F and BW), chosen at run time; twin of
// find_matches_scalar.
#include "search/needle_confirm.h"
#include "search/needle_search.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("avx512f,avx512bw,avx2,bmi,popcnt")
#include "search/vector_avx512.h"
// The vector header first: it names the namespace of the generic body.
#include "search/needle_scan.h"

namespace quillstone {

std::size_t find_matches_avx512(const char* text, std::size_t size, std::size_t readable,
                                const NeedleSearch& needle, std::uint32_t* positions) {
  return avx512::find_matches(text, size, readable, needle, positions);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
