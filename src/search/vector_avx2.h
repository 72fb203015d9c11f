#pragma once

// The vector type of the AVX2 scans: 32 bytes a register, two registers a 64-byte step.
// Included only inside an AVX2 target region (target_region.h), after x86.h.

#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#define QUILLSTONE_WIDTH avx2

namespace quillstone::avx2 {

/// One register of bytes.
using Vector = __m256i;
inline constexpr std::size_t kVectorBytes = sizeof(Vector);

/// The 64 bytes of one step.
struct Step {
  Vector low;
  Vector high;
};
/// The least byte of the steps folded into it, as found by fold_special.
using Least = Vector;
/// Which bytes matched so far, as found by mark_equal.
using Marks = Vector;

QUILLSTONE_VECTOR_OP Vector splat(char byte) { return _mm256_set1_epi8(byte); }
QUILLSTONE_VECTOR_OP Vector load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
QUILLSTONE_VECTOR_OP Step load_step(const char* at) { return {load(at), load(at + kVectorBytes)}; }
/// The step loaded once into registers for all their uses: the compilers fold a load into
/// each instruction that uses it, and in the plain-lines count the extra loads cost more
/// than the registers.
QUILLSTONE_VECTOR_OP Step load_step_once(const char* at) {
  Step step = load_step(at);
  __asm__("" : "+x"(step.low), "+x"(step.high));
  return step;
}

/// The top bits of the two registers' bytes as one 64-bit word.
QUILLSTONE_VECTOR_OP std::uint64_t top_bits(Vector low, Vector high) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high)))
             << kVectorBytes;
}
QUILLSTONE_VECTOR_OP std::uint64_t equal_bits(Step step, Vector byte) {
  return top_bits(_mm256_cmpeq_epi8(step.low, byte), _mm256_cmpeq_epi8(step.high, byte));
}
/// The bits of the step's 0x00 and end-mark bytes.
QUILLSTONE_VECTOR_OP std::uint64_t special_bits(Step step) {
  const Vector zero = _mm256_setzero_si256();
  const Vector mark = splat(kEndOfFileMark);
  return top_bits(
      _mm256_or_si256(_mm256_cmpeq_epi8(step.low, zero), _mm256_cmpeq_epi8(step.low, mark)),
      _mm256_or_si256(_mm256_cmpeq_epi8(step.high, zero), _mm256_cmpeq_epi8(step.high, mark)));
}
/// The 64 positions from a and b at which `first` stands at a and `second` at b.
QUILLSTONE_VECTOR_OP std::uint64_t pair_bits(const char* a, const char* b, Vector first,
                                             Vector second) {
  return top_bits(
      _mm256_and_si256(_mm256_cmpeq_epi8(load(a), first), _mm256_cmpeq_epi8(load(b), second)),
      _mm256_and_si256(_mm256_cmpeq_epi8(load(a + kVectorBytes), first),
                       _mm256_cmpeq_epi8(load(b + kVectorBytes), second)));
}

QUILLSTONE_VECTOR_OP Least no_special() { return splat(kAllBits); }
/// `least` with the step's bytes folded in, each as it is and xored with the end mark:
/// it holds a 0 byte where a 0x00 or end-mark byte stood.
QUILLSTONE_VECTOR_OP Least fold_special(Least least, Step step) {
  const Vector mark = splat(kEndOfFileMark);
  return _mm256_min_epu8(least,
                         _mm256_min_epu8(_mm256_min_epu8(step.low, step.high),
                                         _mm256_min_epu8(_mm256_xor_si256(step.low, mark),
                                                         _mm256_xor_si256(step.high, mark))));
}
QUILLSTONE_VECTOR_OP bool holds_special(Least least) {
  const Vector zeros = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
  return !_mm256_testz_si256(zeros, zeros);
}

QUILLSTONE_VECTOR_OP Marks no_marks() { return _mm256_setzero_si256(); }
QUILLSTONE_VECTOR_OP Marks mark_equal(Marks marks, Step step, Vector byte) {
  return _mm256_or_si256(marks, _mm256_or_si256(_mm256_cmpeq_epi8(step.low, byte),
                                                _mm256_cmpeq_epi8(step.high, byte)));
}
QUILLSTONE_VECTOR_OP bool any_marked(Marks marks) { return !_mm256_testz_si256(marks, marks); }

// The one pass's filter: bucket bits looked up by nibble, a register of positions a time.

/// The 16-entry table in every 16-byte lane.
QUILLSTONE_VECTOR_OP Vector lane_table(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}
/// Each byte of `table`'s lane picked by the nibble in the byte of `nibbles`.
QUILLSTONE_VECTOR_OP Vector look_up(Vector table, Vector nibbles) {
  return _mm256_shuffle_epi8(table, nibbles);
}
QUILLSTONE_VECTOR_OP Vector low_nibbles(Vector bytes) {
  return _mm256_and_si256(bytes, splat(kLowNibble));
}
QUILLSTONE_VECTOR_OP Vector high_nibbles(Vector bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, kNibbleBits), splat(kLowNibble));
}
QUILLSTONE_VECTOR_OP Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
QUILLSTONE_VECTOR_OP void store(std::uint8_t* at, Vector bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
}

/// A register of bytes with every bit set, then a register of zero bytes: a load from
/// inside it keeps the first bytes.
struct KeepFirstTable {
  alignas(2 * kVectorBytes) unsigned char bytes[2 * kVectorBytes] = {};
};
constexpr KeepFirstTable keep_first_table() {
  KeepFirstTable table;
  for (std::size_t i = 0; i < kVectorBytes; ++i)
    table.bytes[i] = static_cast<unsigned char>(kAllBits);
  return table;
}
inline constexpr KeepFirstTable kKeepFirst = keep_first_table();
/// The first `count` bytes of `bytes` (count <= kVectorBytes), the rest 0.
QUILLSTONE_VECTOR_OP Vector keep_first(Vector bytes, std::size_t count) {
  return _mm256_and_si256(
      bytes, load(reinterpret_cast<const char*>(kKeepFirst.bytes) + kVectorBytes - count));
}
/// The positions whose byte has bit `bit` set.
QUILLSTONE_VECTOR_OP std::uint64_t bit_positions(Vector bytes, unsigned bit) {
  // The bit moved up to the byte's top bit, which movemask takes.
  const Vector top = _mm256_sll_epi16(bytes, _mm_cvtsi32_si128(kTopBit - static_cast<int>(bit)));
  return static_cast<unsigned>(_mm256_movemask_epi8(top));
}
/// The positions where `bytes` has a bit of `mask`.
QUILLSTONE_VECTOR_OP std::uint64_t sharing_bits(Vector bytes, Vector mask) {
  const Vector none = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, mask), _mm256_setzero_si256());
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// The one-byte count: per needle, a register of byte counters.

/// Byte counters, one per position of a register; a step adds both its registers.
using Tally = Vector;
/// Steps a tally takes before a counter could wrap: each adds at most 2 to a counter.
inline constexpr std::size_t kTallySteps = 127;
/// Most needles tallied together: their bytes and tallies, and the step, take 14 of the 16
/// registers.
inline constexpr std::size_t kByteGroup = 6;
QUILLSTONE_VECTOR_OP Tally no_tally() { return _mm256_setzero_si256(); }
/// `tally` with 1 added where the step's byte is `byte` (an equal byte compares as -1).
QUILLSTONE_VECTOR_OP Tally tally_equal(Tally tally, Step step, Vector byte) {
  return _mm256_sub_epi8(_mm256_sub_epi8(tally, _mm256_cmpeq_epi8(step.low, byte)),
                         _mm256_cmpeq_epi8(step.high, byte));
}
/// The sum of the counters.
QUILLSTONE_VECTOR_OP std::uint64_t tally_total(Tally tally) {
  const __m256i sums = _mm256_sad_epu8(tally, _mm256_setzero_si256());
  const __m128i half =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

/// Fewest needles a byte class must hold to be classified rather than tallied: without a
/// three-way logic instruction a carry-save add takes five, so that a class costs about
/// eleven instructions a register, a tally two per needle. Classes of 7 and 8 took 0.86
/// and 0.82 times the instructions tallied, of 6 the same time, of 5 1.02 and 1.06 times
/// as long, of 3 1.20 times the instructions.
inline constexpr std::size_t kClassFrom = 6;
QUILLSTONE_VECTOR_OP Vector no_bits() { return _mm256_setzero_si256(); }
/// The carry-save add of three registers, bit by bit: `low` the sum's bit, `high` the carry.
QUILLSTONE_VECTOR_OP void carry_save_add(Vector& high, Vector& low, Vector a, Vector b, Vector c) {
  const Vector a_or_b_alone = _mm256_xor_si256(a, b);
  high = _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(a_or_b_alone, c));
  low = _mm256_xor_si256(a_or_b_alone, c);
}

}  // namespace quillstone::avx2
