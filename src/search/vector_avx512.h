#pragma once

// The vector type of the AVX-512 scans (F and BW): 64 bytes a register, one register a
// step, compares giving mask registers. Included only inside an AVX-512 target region
// (target_region.h), after x86.h.

#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#define QUILLSTONE_WIDTH avx512

namespace quillstone::avx512 {

/// One register of bytes.
using Vector = __m512i;
inline constexpr std::size_t kVectorBytes = sizeof(Vector);

/// The 64 bytes of one step.
struct Step {
  Vector bytes;
};
/// The least byte of the steps folded into it, as found by fold_special.
using Least = Vector;
/// Which bytes matched so far, as found by mark_equal.
using Marks = std::uint64_t;

QUILLSTONE_VECTOR_OP Vector splat(char byte) { return _mm512_set1_epi8(byte); }
QUILLSTONE_VECTOR_OP Vector load(const char* at) { return _mm512_loadu_si512(at); }
QUILLSTONE_VECTOR_OP Step load_step(const char* at) { return {load(at)}; }
/// The step loaded once into a register for all its uses: the compilers fold a load into
/// each instruction that uses it, and in the plain-lines count the extra loads cost more
/// than the register.
QUILLSTONE_VECTOR_OP Step load_step_once(const char* at) {
  Step step = load_step(at);
  __asm__("" : "+v"(step.bytes));
  return step;
}

QUILLSTONE_VECTOR_OP std::uint64_t equal_bits(Step step, Vector byte) {
  return _mm512_cmpeq_epi8_mask(step.bytes, byte);
}
/// The bits of the step's 0x00 and end-mark bytes.
QUILLSTONE_VECTOR_OP std::uint64_t special_bits(Step step) {
  return _mm512_cmpeq_epi8_mask(step.bytes, _mm512_setzero_si512()) |
         _mm512_cmpeq_epi8_mask(step.bytes, splat(kEndOfFileMark));
}
/// The 64 positions from a and b at which `first` stands at a and `second` at b; the
/// second byte is compared only where the first stands.
QUILLSTONE_VECTOR_OP std::uint64_t pair_bits(const char* a, const char* b, Vector first,
                                             Vector second) {
  return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(load(a), first), load(b), second);
}

QUILLSTONE_VECTOR_OP Least no_special() { return splat(kAllBits); }
/// `least` with the step's bytes folded in, each as it is and xored with the end mark:
/// it holds a 0 byte where a 0x00 or end-mark byte stood.
QUILLSTONE_VECTOR_OP Least fold_special(Least least, Step step) {
  return _mm512_min_epu8(
      least, _mm512_min_epu8(step.bytes, _mm512_xor_si512(step.bytes, splat(kEndOfFileMark))));
}
QUILLSTONE_VECTOR_OP bool holds_special(Least least) {
  return _mm512_test_epi8_mask(least, least) != ~std::uint64_t{0};
}

QUILLSTONE_VECTOR_OP Marks no_marks() { return 0; }
QUILLSTONE_VECTOR_OP Marks mark_equal(Marks marks, Step step, Vector byte) {
  return marks | _mm512_cmpeq_epi8_mask(step.bytes, byte);
}
QUILLSTONE_VECTOR_OP bool any_marked(Marks marks) { return marks != 0; }

// The one pass's filter: bucket bits looked up by nibble, a register of positions a time.

/// The 16-entry table in every 16-byte lane. Masked with all lanes set: GCC's header
/// warns of the unmasked broadcast's undefined source; the instruction is the same.
QUILLSTONE_VECTOR_OP Vector lane_table(const std::uint8_t* table) {
  return _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(~0u),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}
/// Each byte of `table`'s lane picked by the nibble in the byte of `nibbles`.
QUILLSTONE_VECTOR_OP Vector look_up(Vector table, Vector nibbles) {
  return _mm512_shuffle_epi8(table, nibbles);
}
QUILLSTONE_VECTOR_OP Vector low_nibbles(Vector bytes) {
  return _mm512_and_si512(bytes, splat(kLowNibble));
}
QUILLSTONE_VECTOR_OP Vector high_nibbles(Vector bytes) {
  return _mm512_and_si512(_mm512_srli_epi16(bytes, kNibbleBits), splat(kLowNibble));
}
QUILLSTONE_VECTOR_OP Vector both(Vector a, Vector b) { return _mm512_and_si512(a, b); }
QUILLSTONE_VECTOR_OP void store(std::uint8_t* at, Vector bytes) { _mm512_storeu_si512(at, bytes); }

/// The first `count` bytes of `bytes` (count <= kVectorBytes), the rest 0.
QUILLSTONE_VECTOR_OP Vector keep_first(Vector bytes, std::size_t count) {
  const std::uint64_t keep =
      count >= kVectorBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return _mm512_maskz_mov_epi8(keep, bytes);
}
/// The positions whose byte has bit `bit` set.
QUILLSTONE_VECTOR_OP std::uint64_t bit_positions(Vector bytes, unsigned bit) {
  return _mm512_test_epi8_mask(bytes, splat(static_cast<char>(1u << bit)));
}
/// The positions where `bytes` has a bit of `mask`.
QUILLSTONE_VECTOR_OP std::uint64_t sharing_bits(Vector bytes, Vector mask) {
  return _mm512_test_epi8_mask(bytes, mask);
}

// The one-byte count: per needle, a register of byte counters.

/// Byte counters, one per position of a step.
using Tally = Vector;
/// Steps a tally takes before a counter could wrap: each adds at most 1 to a counter.
inline constexpr std::size_t kTallySteps = 255;
/// Most needles tallied together: their bytes and tallies, and the step, take 21 of the 32
/// registers. 20 needles in two groups of 10 took the same time as in three of 7 or 6, or
/// in 8, 8 and 4; 10 needles in one group 0.96 to 0.98 times as long as in 8 and 2.
inline constexpr std::size_t kByteGroup = 10;
QUILLSTONE_VECTOR_OP Tally no_tally() { return _mm512_setzero_si512(); }
/// `tally` with 1 added where the step's byte is `byte`.
QUILLSTONE_VECTOR_OP Tally tally_equal(Tally tally, Step step, Vector byte) {
  return _mm512_mask_sub_epi8(tally, _mm512_cmpeq_epi8_mask(step.bytes, byte), tally,
                              splat(kAllBits));
}
/// The sum of the counters.
QUILLSTONE_VECTOR_OP std::uint64_t tally_total(Tally tally) {
  const __m512i sums = _mm512_sad_epu8(tally, _mm512_setzero_si512());
  // The halves taken masked with all lanes set, as in lane_table: GCC's header warns of
  // the unmasked forms' undefined source; the instructions are the same.
  const __m256i half = _mm256_add_epi64(_mm512_maskz_extracti64x4_epi64(0xF, sums, 0),
                                        _mm512_maskz_extracti64x4_epi64(0xF, sums, 1));
  const __m128i quarter =
      _mm_add_epi64(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(quarter)) +
         static_cast<std::uint64_t>(_mm_extract_epi64(quarter, 1));
}

/// Fewest needles a byte class must hold to be classified rather than tallied: a tally
/// costs two instructions a register per needle, a class eight for up to 8 needles (two
/// carry-save adds among them). 3 took 0.98 to 1.00 times as long classified, 4 0.97, 8
/// 0.87; 1 and 2 took 1.01 to 1.03 times as long.
inline constexpr std::size_t kClassFrom = 3;
QUILLSTONE_VECTOR_OP Vector no_bits() { return _mm512_setzero_si512(); }
/// The carry-save add of three registers, bit by bit: `low` the sum's bit, `high` the carry.
QUILLSTONE_VECTOR_OP void carry_save_add(Vector& high, Vector& low, Vector a, Vector b, Vector c) {
  high = _mm512_ternarylogic_epi32(a, b, c, 0xE8);  // at least two of three
  low = _mm512_ternarylogic_epi32(a, b, c, 0x96);   // an odd number of three
}

}  // namespace quillstone::avx512
