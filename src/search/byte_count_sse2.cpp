// The one-byte count (byte_count_scan.h) with SSE2, which every x86-64 CPU has; twin of
// count_bytes_scalar.
#include <algorithm>

#include "search/byte_count.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("sse2")
#include "search/vector_sse2.h"
// The vector header first: it names the namespace of the generic body.
#include "search/byte_count_scan.h"

namespace quillstone {

void count_bytes_sse2(const char* text, std::size_t size, const ByteNeedles& needles,
                      std::uint64_t* counts) {
  sse2::count_bytes(text, size, needles, counts);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
