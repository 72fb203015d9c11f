// The one pass's tile scan one position at a time: the reference for its AVX2 twin, and
// the scan of CPUs without AVX2 when a test asks for it (see runnable_kernels).
#include "search/one_pass.h"
#include "search/one_pass_confirm.h"

namespace quillstone {
namespace {

/// Confirms the `count` candidate positions (ascending, each with a verified bucket bit in
/// bits[p - begin]) needle by needle.
void confirm_candidates_one_by_one(const char* text, std::size_t size, std::size_t begin,
                                   const MultiSearch& search, const std::uint8_t* bits,
                                   const std::uint32_t* candidates, std::size_t count,
                                   std::uint64_t* counts) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t p = candidates[i];
    confirm_candidate(text, size, p, bits[p - begin] & search.verified, search, counts);
  }
}

}  // namespace

void add_exact_counts(std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, const std::uint8_t* bits,
                      const std::uint64_t* exact_bits, std::uint64_t* counts) {
  for (unsigned rest = search.exact; rest != 0; rest &= rest - 1) {
    const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
    std::uint64_t count = exact_bits[bucket];
    const std::size_t length = search.exact_length[bucket];
    const std::size_t first_past = size + 1 >= length ? size + 1 - length : 0;
    for (std::size_t p = first_past > begin ? first_past : begin; p < end; ++p) {
      count -= (bits[p - begin] >> bucket) & 1u;
    }
    counts[search.exact_slot[bucket]] += count;
  }
}

void scan_tile_scalar(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, TileScratch& scratch, std::uint64_t* counts) {
  std::uint64_t exact_bits[kBucketCount] = {};
  std::size_t count = 0;
  for (std::size_t p = begin; p < end; ++p) {
    const std::uint8_t bits = window_bits(search, text + p);
    scratch.bits[p - begin] = bits;
    for (unsigned rest = search.exact; rest != 0; rest &= rest - 1) {
      const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
      exact_bits[bucket] += (bits >> bucket) & 1u;
    }
    if (bits & search.verified) scratch.candidates[count++] = static_cast<std::uint32_t>(p);
  }
  confirm_candidates_one_by_one(text, size, begin, search, scratch.bits, scratch.candidates, count,
                                counts);
  add_exact_counts(size, begin, end, search, scratch.bits, exact_bits, counts);
}

}  // namespace quillstone
