// The one pass's tile scan with AVX-512 (BW), chosen at run time; twin of scan_tile_scalar.
//
// Only the filter (one_pass_filter.h) is wider than the AVX2 scan's: the same nibble
// tables, broadcast to the four lanes of a 64-byte register, give 64 positions their
// bucket bits a step, and a byte test gives the step's candidate mask at once. The
// confirmation is the AVX2 scan's own (confirm_tile_avx2): it compares 16-byte frames,
// which 64-byte registers did not make faster (see README.md).
#include "search/one_pass.h"
#include "search/one_pass_confirm.h"
#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

QUILLSTONE_TARGET_REGION("avx512f,avx512bw,avx2,bmi,popcnt")
#include "search/vector_avx512.h"

namespace quillstone::avx512 {

/// The AVX2 scan's confirmation, out of line, once a tile.
QUILLSTONE_VECTOR_OP void confirm_tile(const char* text, std::size_t size, std::size_t begin,
                                       std::size_t end, const MultiSearch& search,
                                       TileScratch& scratch, std::size_t count,
                                       const std::uint64_t* exact_bits, std::uint64_t* counts) {
  confirm_tile_avx2(text, size, begin, end, search, scratch, count, exact_bits, counts);
}

}  // namespace quillstone::avx512

// The vector header and confirm_tile first: the generic body uses both.
#include "search/one_pass_filter.h"

namespace quillstone {

// Aligned to a cache line, as scan_tile_avx2 is, so that the speed of its loop does not
// hang on the code linked before it.
__attribute__((aligned(64))) void scan_tile_avx512(const char* text, std::size_t size,
                                                   std::size_t begin, std::size_t end,
                                                   const MultiSearch& search, TileScratch& scratch,
                                                   std::uint64_t* counts) {
  avx512::scan_tile(text, size, begin, end, search, scratch, counts);
}

}  // namespace quillstone
QUILLSTONE_END_TARGET_REGION

#endif  // QUILLSTONE_X86_64
