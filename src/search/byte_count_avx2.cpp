// The one-byte count (byte_class_scan.h) with AVX2, chosen at run time; twin of
// count_bytes_scalar.
#include <algorithm>

#include "search/byte_count.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("avx2,bmi,popcnt")
#include "search/vector_avx2.h"
// The vector header first: it names the namespace of the generic body.
#include "search/byte_class_scan.h"

namespace quillstone {

void count_bytes_avx2(const char* text, std::size_t size, const ByteNeedles& needles,
                      std::uint64_t* counts) {
  avx2::count_bytes_by_class(text, size, needles, counts);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
