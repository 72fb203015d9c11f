// The one pass's tile scan with AVX-512 (BW), chosen at run time; twin of scan_tile_scalar.
//
// Only the filter is wider than the AVX2 scan's: the same nibble tables, broadcast to the
// four lanes of a 64-byte register, give 64 positions their bucket bits a step, and a
// byte test gives the step's candidate mask at once. The candidate list is written as the
// AVX2 scan writes it, and the confirmation is the AVX2 scan's own (confirm_tile_avx2):
// it compares 16-byte frames, which 64-byte registers would not make faster.
#include "search/one_pass.h"
#include "search/one_pass_confirm.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

/// The 64 bytes of bucket bits of the windows at `at`, from the search's lookup tables.
template <bool kLowNibbles>
AVX512_INLINE __m512i window_bits_avx512(const char* at, const __m512i* table) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  __m512i bits = _mm512_set1_epi8(-1);
  if (kLowNibbles) {
    for (std::size_t j = 0; j < kLookups; ++j) {
      const __m512i v = load_avx512(at + j);
      bits = _mm512_and_si512(bits, _mm512_shuffle_epi8(table[j], _mm512_and_si512(v, nibble)));
    }
    return bits;
  }
  for (std::size_t i = 0; i < kWindowLength; ++i) {
    const __m512i v = load_avx512(at + i);
    const __m512i lo = _mm512_shuffle_epi8(table[2 * i], _mm512_and_si512(v, nibble));
    const __m512i hi =
        _mm512_shuffle_epi8(table[2 * i + 1], _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble));
    bits = _mm512_and_si512(bits, _mm512_and_si512(lo, hi));
  }
  return bits;
}

/// scan_tile_avx512 with the lookups of one kind.
template <bool kLowNibbles>
__attribute__((target("avx512f,avx512bw,avx2,bmi,popcnt"), always_inline)) inline void
scan_tile_with_avx512(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, TileScratch& scratch, TileOutput& output) {
  // Masked with all lanes set: GCC's header warns of the unmasked broadcast's undefined
  // source; the instruction is the same.
  __m512i table[kLookups];
  for (std::size_t j = 0; j < kLookups; ++j) {
    table[j] = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(search.table[j])));
  }
  const __m512i verified = _mm512_set1_epi8(static_cast<char>(search.verified));
  std::uint64_t exact_bits[kBucketCount] = {};
  const unsigned exact = search.exact;
  std::uint32_t* const candidates = scratch.candidates;
  std::size_t count = 0;
  // One step of 64 positions makes one 64-bit mask of candidates for the list.
  for (std::size_t p = begin; p < end; p += 64) {
    __m512i bits = window_bits_avx512<kLowNibbles>(text + p, table);
    // Positions past the tile's end have no bits.
    if (end - p < 64) bits = _mm512_maskz_mov_epi8((std::uint64_t{1} << (end - p)) - 1, bits);
    _mm512_storeu_si512(scratch.bits + (p - begin), bits);
    for (unsigned rest = exact; rest != 0; rest &= rest - 1) {
      const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
      const __m512i bit = _mm512_set1_epi8(static_cast<char>(1u << bucket));
      exact_bits[bucket] +=
          static_cast<std::uint64_t>(_mm_popcnt_u64(_mm512_test_epi8_mask(bits, bit)));
    }
    std::uint64_t found = _mm512_test_epi8_mask(bits, verified);
    append_step_candidates(candidates, count, found, static_cast<std::uint32_t>(p));
  }
  confirm_tile_avx2(text, size, begin, end, search, scratch, count, exact_bits, output);
}

}  // namespace

// Aligned to a cache line, as scan_tile_avx2 is, so that the speed of its loop does not
// hang on the code linked before it.
__attribute__((target("avx512f,avx512bw,avx2,bmi,popcnt"), aligned(64))) void scan_tile_avx512(
    const char* text, std::size_t size, std::size_t begin, std::size_t end,
    const MultiSearch& search, TileScratch& scratch, TileOutput& output) {
  if (search.low_nibbles) {
    scan_tile_with_avx512<true>(text, size, begin, end, search, scratch, output);
  } else {
    scan_tile_with_avx512<false>(text, size, begin, end, search, scratch, output);
  }
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
