// The single-string scan with SSE2, which every x86-64 CPU has; twin of
// find_matches_scalar.
#include "search/needle_confirm.h"
#include "search/needle_search.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {
namespace {

/// The 16 positions from `at` where both rare bytes of the needle stand.
inline __m128i candidates_sse2(const char* at, const NeedleSearch& needle, __m128i first,
                               __m128i second) {
  // Each load is moved on by its rare position, so byte i of both compares speaks of the same
  // start, at + i.
  return _mm_and_si128(_mm_cmpeq_epi8(load_sse2(at + needle.rare_first), first),
                       _mm_cmpeq_epi8(load_sse2(at + needle.rare_second), second));
}

}  // namespace

std::size_t find_matches_sse2(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  // Without this, size - length would wrap below, and an empty needle has no rare byte to read.
  if (length == 0 || length > size) return 0;
  const std::size_t starts = size - length + 1;
  const __m128i first = _mm_set1_epi8(needle.bytes[needle.rare_first]);
  const __m128i second = _mm_set1_epi8(needle.bytes[needle.rare_second]);
  const std::size_t reach = step_reach(length);
  std::size_t count = 0;
  std::size_t at = 0;
  // The step needs its whole reach readable: with 5 bytes of needle and 200 readable, reach is 80,
  // so steps run at 0 and 64, and 128 is left to finish_matches.
  for (; at < starts && at + reach <= readable; at += 64) {
    const char* p = text + at;
    // The loads may pass size, so starts_below drops candidates whose match would end beyond it.
    const std::uint64_t mask = bits_sse2(candidates_sse2(p, needle, first, second),
                                         candidates_sse2(p + 16, needle, first, second),
                                         candidates_sse2(p + 32, needle, first, second),
                                         candidates_sse2(p + 48, needle, first, second)) &
                               starts_below(starts - at);
    // An empty mask goes in too, which keeps the path the same for none or one candidate.
    if (needle.frequent) {
      count = confirm_frequent(mask, text, at, needle, positions, count);
    } else if (mask != 0) {
      count = confirm_candidates(mask, text, at, needle, positions, count);
    }
  }
  // After a last partial step, at lies past every start and this adds nothing.
  return finish_matches(text, at, size, needle, positions, count);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
