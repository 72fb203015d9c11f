// The plain-lines count (plain_lines_scan.h) with AVX-512 (F and BW), chosen at run time; twin of
// count_in_plain_lines_scalar.
#include "search/needle_confirm.h"
#include "search/needle_search.h"
#include "search/plain_lines.h"
#include "search/shape_spans.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("avx512f,avx512bw,avx2,bmi,popcnt")
#include "search/vector_avx512.h"
// The vector header first: it names the namespace of the generic body.
#include "search/plain_lines_scan.h"

namespace quillstone {

PlainLinesCount count_in_plain_lines_avx512(const char* text, std::size_t size,
                                            const NeedleSearch& needle) {
  return avx512::count_in_plain_lines(text, size, needle);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
