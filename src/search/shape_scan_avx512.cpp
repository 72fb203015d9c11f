// The shape scan (shape_span_test.h) with AVX-512 (F and BW), chosen at run time; twin of
// scan_shape_scalar.
#include "search/shape_scan.h"
#include "search/shape_spans.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("avx512f,avx512bw,avx2,bmi,popcnt")
#include "search/vector_avx512.h"
// The vector header first: it names the namespace of the generic body.
#include "search/shape_span_test.h"

namespace quillstone {

BlockShape scan_shape_avx512(const char* text, std::size_t size, std::size_t long_line) {
  return scan_shape_by_spans(text, size, long_line, avx512::skip_spans, avx512::step_masks);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
