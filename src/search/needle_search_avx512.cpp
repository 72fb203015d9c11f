// The single-string scan with AVX-512 (BW), chosen at run time; twin of
// find_matches_scalar, and the AVX2 scan with one load a step for each rare byte.
#include "search/needle_candidates_avx512.h"
#include "search/needle_confirm.h"
#include "search/needle_search.h"
#include "search/x86.h"

#ifdef QUILLSTONE_X86_64

namespace quillstone {

__attribute__((target("avx512f,avx512bw,popcnt"))) std::size_t find_matches_avx512(
    const char* text, std::size_t size, std::size_t readable, const NeedleSearch& needle,
    std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const std::size_t starts = size - length + 1;
  const __m512i first = _mm512_set1_epi8(needle.bytes[needle.rare_first]);
  const __m512i second = _mm512_set1_epi8(needle.bytes[needle.rare_second]);
  const char* const a = text + needle.rare_first;
  const char* const b = text + needle.rare_second;
  // As in the AVX2 twin: the loop does the steps whose loads stay in the readable bytes
  // and whose positions are all starts; the one partial step after it is masked.
  const std::size_t reach = step_reach(length);
  const std::size_t loadable = readable >= reach ? readable - reach + 1 : 0;
  const std::size_t whole = starts >= 64 ? starts - 63 : 0;
  const std::size_t loop_end = whole < loadable ? whole : loadable;
  std::size_t count = 0;
  std::size_t at = 0;
  if (pair_is_needle(needle) && positions == nullptr) {
    for (; at < loop_end; at += 64) {
      count += static_cast<std::size_t>(_mm_popcnt_u64(candidates_avx512(a, b, at, first, second)));
    }
  } else if (needle.frequent) {
    for (; at < loop_end; at += 64) {
      const std::uint64_t mask = candidates_avx512(a, b, at, first, second);
      count = confirm_frequent(mask, text, at, needle, positions, count);
    }
  } else {
    for (; at < loop_end; at += 64) {
      const std::uint64_t mask = candidates_avx512(a, b, at, first, second);
      if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
    }
  }
  if (at < starts && at < loadable) {
    const std::uint64_t mask =
        candidates_avx512(a, b, at, first, second) & starts_below(starts - at);
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
    at += 64;
  }
  return finish_matches(text, at, size, needle, positions, count);
}

}  // namespace quillstone

#endif  // QUILLSTONE_X86_64
