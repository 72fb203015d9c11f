#pragma once

// The one pass's filter, written once over a width's vector type (included as
// needle_scan.h is): the nibble tables looked up for a register of positions at a time,
// 64 positions a step, their bucket bits stored for the confirmation, the exact buckets'
// bits counted, and the positions with a verified bucket's bit appended to the tile's
// candidate list. The width's file gives confirm_tile, which confirms the candidates.

#include "search/one_pass.h"
#include "search/one_pass_confirm.h"

#ifndef QUILLSTONE_WIDTH
#error "include a width's vector header (vector_*.h) first, inside its target region"
#endif

namespace quillstone::QUILLSTONE_WIDTH {

/// The bucket bits of the windows at the kVectorBytes positions from `at`.
template <bool kLowNibbles>
QUILLSTONE_VECTOR_OP Vector window_bits(const char* at, const Vector* table) {
  Vector bits = splat(kAllBits);
  if constexpr (kLowNibbles) {
    for (std::size_t j = 0; j < kLookups; ++j) {
      bits = both(bits, look_up(table[j], low_nibbles(load(at + lookup_byte(true, j)))));
    }
  } else {
    for (std::size_t i = 0; i < kWindowLength; ++i) {
      const Vector bytes = load(at + i);
      bits = both(bits, both(look_up(table[2 * i], low_nibbles(bytes)),
                             look_up(table[2 * i + 1], high_nibbles(bytes))));
    }
  }
  return bits;
}

/// Filters the tile's positions [begin, end): each one's bucket bits go to scratch.bits,
/// the exact buckets' bits are added to exact_bits, and the positions with a verified
/// bucket's bit go to scratch.candidates, whose count it returns. With kSparse, a step
/// without candidates writes no entries (see TileScratch::sparse_candidates).
template <bool kLowNibbles, bool kSparse>
QUILLSTONE_VECTOR_OP std::size_t filter_tile(const char* text, std::size_t begin, std::size_t end,
                                             const MultiSearch& search, TileScratch& scratch,
                                             std::uint64_t (&exact_bits)[kBucketCount]) {
  Vector table[kLookups];
  for (std::size_t j = 0; j < kLookups; ++j) table[j] = lane_table(search.table[j]);
  const Vector verified = splat(static_cast<char>(search.verified));
  const unsigned exact = search.exact;
  std::size_t count = 0;
  for (std::size_t p = begin; p < end; p += kStepBytes) {
    // The step's registers make one 64-bit mask of candidates for the list.
    std::uint64_t found = 0;
    for (std::size_t part = 0; part < kStepBytes; part += kVectorBytes) {
      const std::size_t at = p + part;
      Vector bits = window_bits<kLowNibbles>(text + at, table);
      // Positions past the tile's end have no bits.
      if (end - p < kStepBytes) {
        const std::size_t left = end > at ? end - at : 0;
        bits = keep_first(bits, left < kVectorBytes ? left : kVectorBytes);
      }
      store(scratch.bits + (at - begin), bits);
      for (unsigned rest = exact; rest != 0; rest &= rest - 1) {
        const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
        exact_bits[bucket] +=
            static_cast<std::uint64_t>(__builtin_popcountll(bit_positions(bits, bucket)));
      }
      found |= sharing_bits(bits, verified) << part;
    }
    if (kSparse && found == 0) continue;
    append_step_candidates(scratch.candidates, count, found, static_cast<std::uint32_t>(p));
  }
  scratch.sparse_candidates = count * kSparseCandidateSteps * kStepBytes <= end - begin;
  return count;
}

/// filter_tile with kSparse, not inlined into the tile scan: both loops inlined there
/// shared its registers, and 20 one-byte strings over Japanese text (ja-bytes) took 1.04
/// times as long.
template <bool kLowNibbles>
__attribute__((noinline)) std::size_t filter_sparse_tile(
    const char* text, std::size_t begin, std::size_t end, const MultiSearch& search,
    TileScratch& scratch, std::uint64_t (&exact_bits)[kBucketCount]) {
  return filter_tile<kLowNibbles, true>(text, begin, end, search, scratch, exact_bits);
}

/// SearchKernel::scan_tile with the lookups of one kind.
template <bool kLowNibbles>
QUILLSTONE_VECTOR_OP void scan_tile_with(const char* text, std::size_t size, std::size_t begin,
                                         std::size_t end, const MultiSearch& search,
                                         TileScratch& scratch, std::uint64_t* counts) {
  std::uint64_t exact_bits[kBucketCount] = {};
  const std::size_t count =
      scratch.sparse_candidates
          ? filter_sparse_tile<kLowNibbles>(text, begin, end, search, scratch, exact_bits)
          : filter_tile<kLowNibbles, false>(text, begin, end, search, scratch, exact_bits);
  confirm_tile(text, size, begin, end, search, scratch, count, exact_bits, counts);
}

/// SearchKernel::scan_tile.
QUILLSTONE_VECTOR_OP void scan_tile(const char* text, std::size_t size, std::size_t begin,
                                    std::size_t end, const MultiSearch& search,
                                    TileScratch& scratch, std::uint64_t* counts) {
  if (search.low_nibbles) {
    scan_tile_with<true>(text, size, begin, end, search, scratch, counts);
  } else {
    scan_tile_with<false>(text, size, begin, end, search, scratch, counts);
  }
}

}  // namespace quillstone::QUILLSTONE_WIDTH
