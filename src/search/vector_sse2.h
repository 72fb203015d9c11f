#pragma once

// The vector type of the SSE2 scans, which every x86-64 CPU runs: 16 bytes a register,
// four registers a 64-byte step. Included only inside an SSE2 target region
// (target_region.h), after x86.h. It has no byte shuffle, so no one-pass filter.

#include "search/target_region.h"
#include "search/text_bytes.h"
#include "search/x86.h"

#define QUILLSTONE_WIDTH sse2

namespace quillstone::sse2 {

/// One register of bytes.
using Vector = __m128i;
inline constexpr std::size_t kVectorBytes = sizeof(Vector);

/// The 64 bytes of one step.
inline constexpr std::size_t kParts = kStepBytes / kVectorBytes;
struct Step {
  Vector part[kParts];
};
/// The least byte of the steps folded into it, as found by fold_special.
using Least = Vector;
/// Which bytes matched so far, as found by mark_equal.
using Marks = Vector;

QUILLSTONE_VECTOR_OP Vector splat(char byte) { return _mm_set1_epi8(byte); }
QUILLSTONE_VECTOR_OP Vector load(const char* at) { return load_sse2(at); }
QUILLSTONE_VECTOR_OP Step load_step(const char* at) {
  return {{load(at), load(at + kVectorBytes), load(at + 2 * kVectorBytes),
           load(at + 3 * kVectorBytes)}};
}
/// load_step: SSE2 folds no load into a compare's second use, so loading once is a plain
/// load here.
QUILLSTONE_VECTOR_OP Step load_step_once(const char* at) { return load_step(at); }

/// The top bits of the four registers' bytes as one 64-bit word.
QUILLSTONE_VECTOR_OP std::uint64_t top_bits(Vector a, Vector b, Vector c, Vector d) {
  return bits_sse2(a, b, c, d);
}
QUILLSTONE_VECTOR_OP std::uint64_t equal_bits(Step step, Vector byte) {
  return top_bits(_mm_cmpeq_epi8(step.part[0], byte), _mm_cmpeq_epi8(step.part[1], byte),
                  _mm_cmpeq_epi8(step.part[2], byte), _mm_cmpeq_epi8(step.part[3], byte));
}
/// The bits of the step's 0x00 and end-mark bytes.
QUILLSTONE_VECTOR_OP std::uint64_t special_bits(Step step) {
  const Vector zero = _mm_setzero_si128();
  const Vector mark = splat(kEndOfFileMark);
  Vector special[kParts];
  for (std::size_t i = 0; i < kParts; ++i) {
    special[i] =
        _mm_or_si128(_mm_cmpeq_epi8(step.part[i], zero), _mm_cmpeq_epi8(step.part[i], mark));
  }
  return top_bits(special[0], special[1], special[2], special[3]);
}
/// The 64 positions from a and b at which `first` stands at a and `second` at b.
QUILLSTONE_VECTOR_OP std::uint64_t pair_bits(const char* a, const char* b, Vector first,
                                             Vector second) {
  Vector both[kParts];
  for (std::size_t i = 0; i < kParts; ++i) {
    both[i] = _mm_and_si128(_mm_cmpeq_epi8(load(a + i * kVectorBytes), first),
                            _mm_cmpeq_epi8(load(b + i * kVectorBytes), second));
  }
  return top_bits(both[0], both[1], both[2], both[3]);
}

QUILLSTONE_VECTOR_OP Least no_special() { return splat(kAllBits); }
/// `least` with the step's bytes folded in, each as it is and xored with the end mark:
/// it holds a 0 byte where a 0x00 or end-mark byte stood.
QUILLSTONE_VECTOR_OP Least fold_special(Least least, Step step) {
  const Vector mark = splat(kEndOfFileMark);
  for (const Vector bytes : step.part) {
    least = _mm_min_epu8(least, _mm_min_epu8(bytes, _mm_xor_si128(bytes, mark)));
  }
  return least;
}
QUILLSTONE_VECTOR_OP bool holds_special(Least least) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
}

QUILLSTONE_VECTOR_OP Marks no_marks() { return _mm_setzero_si128(); }
QUILLSTONE_VECTOR_OP Marks mark_equal(Marks marks, Step step, Vector byte) {
  for (const Vector bytes : step.part) marks = _mm_or_si128(marks, _mm_cmpeq_epi8(bytes, byte));
  return marks;
}
QUILLSTONE_VECTOR_OP bool any_marked(Marks marks) { return _mm_movemask_epi8(marks) != 0; }

// The one-byte count: per needle, a register of byte counters.

/// Byte counters, one per position of a register; a step adds its four registers.
using Tally = Vector;
/// Steps a tally takes before a counter could wrap: each adds at most 4 to a counter.
inline constexpr std::size_t kTallySteps = 63;
/// Most needles tallied together: their bytes and tallies, and the step, take 12 of the 16
/// registers.
inline constexpr std::size_t kByteGroup = 4;
QUILLSTONE_VECTOR_OP Tally no_tally() { return _mm_setzero_si128(); }
/// `tally` with 1 added where the step's byte is `byte` (an equal byte compares as -1).
QUILLSTONE_VECTOR_OP Tally tally_equal(Tally tally, Step step, Vector byte) {
  for (const Vector bytes : step.part) tally = _mm_sub_epi8(tally, _mm_cmpeq_epi8(bytes, byte));
  return tally;
}
/// The sum of the counters.
QUILLSTONE_VECTOR_OP std::uint64_t tally_total(Tally tally) {
  const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

}  // namespace quillstone::sse2
