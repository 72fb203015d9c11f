#pragma once

// What the scalar and vector tile scans share: a candidate confirmed needle by needle, the
// counts of the exact buckets, and the vector filters' candidate lists.

#include <cstddef>
#include <cstdint>

#include "search/one_pass.h"
#include "search/words.h"
#include "search/x86.h"

namespace quillstone {

/// Confirms the candidate at p, in the buckets `buckets`, needle by needle: the frame's two
/// words around it hold every needle of those buckets that fits in it. Counts grow by the
/// comparison's result, as a branch per candidate mispredicts too often on needles found
/// in most lines.
inline void confirm_candidate(const char* text, std::size_t size, std::size_t p, unsigned buckets,
                              const MultiSearch& search, std::uint64_t* counts) {
  const BucketNeedle* const needles = search.needles.data();
  const std::uint64_t before = load_word(text + p - kFrameHalf);
  const std::uint64_t after = load_word(text + p);
  do {
    const unsigned bucket = static_cast<unsigned>(__builtin_ctz(buckets));
    buckets &= buckets - 1;
    for (std::uint32_t e = search.bucket_begin[bucket]; e < search.bucket_begin[bucket + 1]; ++e) {
      const BucketNeedle& needle = needles[e];
      const std::size_t start = p - needle.offset;  // wraps when p < offset: out of bounds
      bool hit = (((before ^ needle.frame[0]) & needle.frame_mask[0]) |
                  ((after ^ needle.frame[1]) & needle.frame_mask[1])) == 0;
      hit &= (p >= needle.offset) & (start + needle.length <= size);
      if (!needle.frame_holds_all && hit)
        hit = equal_bytes(text + start, needle.bytes, needle.length);
      counts[needle.slot] += hit;
    }
  } while (buckets != 0);
}

/// Adds the exact buckets' counts, without the bits of windows that run past the text's
/// end (their bytes past it are whatever the buffer holds).
void add_exact_counts(std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, const std::uint8_t* bits,
                      const std::uint64_t* exact_bits, std::uint64_t* counts);

#ifdef QUILLSTONE_X86_64
/// Candidate entries a step writes without a branch on how many it found; kScratchSlack
/// has room for them.
inline constexpr std::size_t kBranchFreeCandidates = 6;
static_assert(kBranchFreeCandidates <= kScratchSlack, "the entries past a tile's last candidate");
/// A tile whose candidates stood in fewer than 1 of this many steps makes the next tile's
/// filter skip the entries of a step without candidates (TileScratch::sparse_candidates).
inline constexpr std::size_t kSparseCandidateSteps = 16;

/// Appends to the tile's `count` candidates the positions from `base` of the bits set in
/// `found`, a 64-position step's candidate mask: kBranchFreeCandidates entries written
/// whether or not there are that many, a loop only past that.
__attribute__((target("bmi,popcnt"), always_inline)) inline void append_step_candidates(
    std::uint32_t* candidates, std::size_t& count, std::uint64_t found, std::uint32_t base) {
  std::uint32_t* out = candidates + count;
  const auto found_count = static_cast<std::size_t>(_mm_popcnt_u64(found));
  count += found_count;
  for (std::size_t k = 0; k < kBranchFreeCandidates; ++k) {
    out[k] = base + static_cast<std::uint32_t>(_tzcnt_u64(found));
    found = _blsr_u64(found);
  }
  if (found_count <= kBranchFreeCandidates) return;
  out += kBranchFreeCandidates;
  do {
    *out++ = base + static_cast<std::uint32_t>(_tzcnt_u64(found));
    found = _blsr_u64(found);
  } while (found != 0);
}
#endif

}  // namespace quillstone
