// The block scans: the only code in the program that uses vector instructions.
//
// Each scan has a plain scalar version, which is the reference and the fallback for
// CPUs other than x86-64, and on x86-64 an SSE2 version (every x86-64 CPU has it) and an
// AVX2 version chosen at run time. The vector versions test two rare bytes of the needle
// at 64 positions a step and confirm the candidates with word compares; the shape scan
// tests 512-byte windows for 0x00, 0x1A and LF bytes.
//
// AVX2 helpers that take or return vectors are always inlined (AVX2_INLINE): Win64 aligns
// the stack to 16 bytes only, so on MinGW a 32-byte vector passed through it would fault.
#include "count/search_kernel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "count/record.h"

#if defined(__x86_64__) || defined(_M_X64)
#define QUILLSTONE_X86_64 1
#include <immintrin.h>
#endif

namespace quillstone {
namespace {

/// How many of a needle's rarest bytes are tried as the first of its filter pair.
constexpr std::size_t kPairTrials = 4;

bool is_special(unsigned char byte) {
  return byte == 0x00 || byte == static_cast<unsigned char>(kEndOfFileMark);
}

// ---------------------------------------------------------------------------- scalar

std::size_t find_matches_scalar(const char* text, std::size_t size, std::size_t /*readable*/,
                                const NeedleSearch& needle, std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const char first = needle.bytes[0];
  std::size_t count = 0;
  const std::size_t last_start = size - length;
  for (std::size_t at = 0; at <= last_start;) {
    const void* hit = std::memchr(text + at, first, last_start - at + 1);
    if (!hit) break;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    if (std::memcmp(text + at, needle.bytes.data(), length) == 0) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
    ++at;
  }
  return count;
}

/// Shape of text[from, size), given what the scan found before `from`.
BlockShape finish_shape_scalar(const char* text, std::size_t from, std::size_t size,
                               BlockShape shape) {
  shape.first_special = size;
  shape.long_line_start = size;
  for (std::size_t i = from; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (is_special(byte)) {
      shape.first_special = i;
      return shape;
    }
    if (byte == '\n') {
      if (!fits_one_record(i - shape.after_last_lf)) {
        shape.long_line_start = shape.after_last_lf;
        return shape;
      }
      shape.after_last_lf = i + 1;
    }
  }
  return shape;
}

BlockShape scan_shape_scalar(const char* text, std::size_t size) {
  return finish_shape_scalar(text, 0, size, BlockShape{});
}

#ifdef QUILLSTONE_X86_64

/// How far past a step's first position its loads may reach: the rare bytes of 64
/// candidates, and up to 16 bytes (or the needle) from each candidate to confirm it.
inline std::size_t step_reach(std::size_t length) { return 64 + (length > 16 ? length : 16); }

/// The bits of a step's first `starts` positions: all 64 but at the last step.
inline std::uint64_t starts_below(std::size_t starts) {
  return starts >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << starts) - 1;
}

/// Confirms the candidates in `mask` (bit j: a candidate at offset base + j).
///
/// Frequent needles have a candidate in nearly every line, and a branch per candidate
/// then mispredicts often enough to cost more than the vector scan itself. So the first
/// 8 bytes are compared as one masked word and the count grows by the comparison's
/// result; a needle of 9 to 16 bytes adds its last 8 bytes as a second word, and only a
/// longer one whose words matched goes on to memcmp. step_reach leaves room for the loads.
inline std::size_t confirm_candidates(std::uint64_t mask, const char* text, std::size_t base,
                                      const NeedleSearch& needle, std::uint32_t* positions,
                                      std::size_t count) {
  const std::size_t length = needle.bytes.size();
  while (mask != 0) {
    const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(mask));
    mask &= mask - 1;
    std::uint64_t head;
    std::memcpy(&head, text + at, 8);
    bool hit = (head & needle.head_mask) == needle.head;
    if (length > 8) {
      std::uint64_t tail;
      std::memcpy(&tail, text + at + length - 8, 8);
      hit &= tail == needle.tail;
      if (length > 16 && hit) {
        hit = std::memcmp(text + at + 8, needle.bytes.data() + 8, length - 8) == 0;
      }
    }
    if (positions) positions[count] = static_cast<std::uint32_t>(at);
    count += hit;
  }
  return count;
}

/// The positions from `from` on, where a step's loads would pass the readable bytes.
inline std::size_t finish_matches(const char* text, std::size_t from, std::size_t size,
                                  const NeedleSearch& needle, std::uint32_t* positions,
                                  std::size_t count) {
  const std::size_t length = needle.bytes.size();
  for (std::size_t at = from; at + length <= size; ++at) {
    if (std::memcmp(text + at, needle.bytes.data(), length) == 0) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
  }
  return count;
}

/// The shape scan's vector part tests whole windows of this many bytes at a time: a
/// window with an LF and without a 0x00 or 0x1A byte is clean. A line of 1024 bytes or
/// more always covers a whole window, so where every window is clean no line is long,
/// and only the few windows that are not clean need a look byte by byte.
constexpr std::size_t kWindow = 512;

/// Shape of the text, with `skip_clean_windows(text, at, size)` giving how far the clean
/// windows from `at` reach. Between clean stretches it goes byte by byte through the
/// window that stopped them, on to the end of the line it is in, and starts the windows
/// again at the next line start, so that every long line is found.
template <class SkipCleanWindows>
BlockShape scan_shape_by_windows(const char* text, std::size_t size, SkipCleanWindows skip) {
  BlockShape shape;
  shape.first_special = size;
  shape.long_line_start = size;
  std::size_t at = 0;
  for (;;) {
    const std::size_t stop = skip(text, at, size);
    if (stop > at) {
      // The last clean window holds an LF.
      std::size_t last = stop;
      while (text[last - 1] != '\n') --last;
      shape.after_last_lf = last;
    }
    std::size_t i = stop;
    for (; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (is_special(byte)) {
        shape.first_special = i;
        return shape;
      }
      if (byte != '\n') continue;
      if (!fits_one_record(i - shape.after_last_lf)) {
        shape.long_line_start = shape.after_last_lf;
        return shape;
      }
      shape.after_last_lf = i + 1;
      if (i + 1 >= stop + kWindow) break;
    }
    if (i >= size) return shape;
    at = i + 1;
  }
}

// ------------------------------------------------------------------------------ SSE2

inline __m128i load_sse2(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline std::uint64_t bits_sse2(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
}

/// The 16 positions from `at` where both rare bytes of the needle stand.
inline __m128i candidates_sse2(const char* at, const NeedleSearch& needle, __m128i first,
                               __m128i second) {
  return _mm_and_si128(_mm_cmpeq_epi8(load_sse2(at + needle.rare_first), first),
                       _mm_cmpeq_epi8(load_sse2(at + needle.rare_second), second));
}

std::size_t find_matches_sse2(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const std::size_t starts = size - length + 1;
  const __m128i first = _mm_set1_epi8(needle.bytes[needle.rare_first]);
  const __m128i second = _mm_set1_epi8(needle.bytes[needle.rare_second]);
  const std::size_t reach = step_reach(length);
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at < starts && at + reach <= readable; at += 64) {
    const char* p = text + at;
    const std::uint64_t mask = bits_sse2(candidates_sse2(p, needle, first, second),
                                         candidates_sse2(p + 16, needle, first, second),
                                         candidates_sse2(p + 32, needle, first, second),
                                         candidates_sse2(p + 48, needle, first, second)) &
                               starts_below(starts - at);
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
  }
  return finish_matches(text, at, size, needle, positions, count);
}

std::size_t skip_clean_windows_sse2(const char* text, std::size_t at, std::size_t size) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i end_mark = _mm_set1_epi8(0x1A);
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (; at + kWindow <= size; at += kWindow) {
    __m128i special = zero;
    __m128i lf = zero;
    for (std::size_t j = 0; j < kWindow; j += 32) {
      const __m128i v0 = load_sse2(text + at + j);
      const __m128i v1 = load_sse2(text + at + j + 16);
      // A zero byte makes the unsigned minimum zero.
      special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_min_epu8(v0, v1), zero));
      special = _mm_or_si128(
          special, _mm_or_si128(_mm_cmpeq_epi8(v0, end_mark), _mm_cmpeq_epi8(v1, end_mark)));
      lf = _mm_or_si128(lf,
                        _mm_or_si128(_mm_cmpeq_epi8(v0, line_feed), _mm_cmpeq_epi8(v1, line_feed)));
    }
    if (_mm_movemask_epi8(special) != 0 || _mm_movemask_epi8(lf) == 0) break;
  }
  return at;
}

BlockShape scan_shape_sse2(const char* text, std::size_t size) {
  return scan_shape_by_windows(text, size, skip_clean_windows_sse2);
}

// ------------------------------------------------------------------------------ AVX2

// Helpers that take or return vectors are always inlined into their AVX2 callers, so no
// 32-byte vector ever passes through the stack (Win64 aligns it to 16 bytes only).
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

AVX2_INLINE __m256i load_avx2(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

AVX2_INLINE std::uint64_t bits_avx2(__m256i low, __m256i high) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
}

/// The candidate bits of the 64 positions from `at`.
AVX2_INLINE std::uint64_t candidates_avx2(const char* a, const char* b, std::size_t at,
                                          __m256i first, __m256i second) {
  const __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(load_avx2(a + at), first),
                                       _mm256_cmpeq_epi8(load_avx2(b + at), second));
  const __m256i high = _mm256_and_si256(_mm256_cmpeq_epi8(load_avx2(a + at + 32), first),
                                        _mm256_cmpeq_epi8(load_avx2(b + at + 32), second));
  return bits_avx2(low, high);
}

__attribute__((target("avx2"))) std::size_t find_matches_avx2(const char* text, std::size_t size,
                                                              std::size_t readable,
                                                              const NeedleSearch& needle,
                                                              std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const std::size_t starts = size - length + 1;
  const __m256i first = _mm256_set1_epi8(needle.bytes[needle.rare_first]);
  const __m256i second = _mm256_set1_epi8(needle.bytes[needle.rare_second]);
  const char* const a = text + needle.rare_first;
  const char* const b = text + needle.rare_second;
  // Steps from below `loadable` keep their loads inside the readable bytes; steps from
  // below `whole` have all 64 positions inside the starts. The loop does the steps that
  // are both with the fewest instructions, the one partial step after it is masked.
  const std::size_t reach = step_reach(length);
  const std::size_t loadable = readable >= reach ? readable - reach + 1 : 0;
  const std::size_t whole = starts >= 64 ? starts - 63 : 0;
  const std::size_t loop_end = whole < loadable ? whole : loadable;
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at < loop_end; at += 64) {
    const std::uint64_t mask = candidates_avx2(a, b, at, first, second);
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
  }
  if (at < starts && at < loadable) {
    const std::uint64_t mask = candidates_avx2(a, b, at, first, second) & starts_below(starts - at);
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
    at += 64;
  }
  return finish_matches(text, at, size, needle, positions, count);
}

__attribute__((target("avx2"))) std::size_t skip_clean_windows_avx2(const char* text,
                                                                    std::size_t at,
                                                                    std::size_t size) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i end_mark = _mm256_set1_epi8(0x1A);
  const __m256i line_feed = _mm256_set1_epi8('\n');
  for (; at + kWindow <= size; at += kWindow) {
    __m256i special = zero;
    __m256i lf = zero;
    for (std::size_t j = 0; j < kWindow; j += 64) {
      const __m256i v0 = load_avx2(text + at + j);
      const __m256i v1 = load_avx2(text + at + j + 32);
      // A zero byte makes the unsigned minimum zero.
      special = _mm256_or_si256(special, _mm256_cmpeq_epi8(_mm256_min_epu8(v0, v1), zero));
      special = _mm256_or_si256(special, _mm256_or_si256(_mm256_cmpeq_epi8(v0, end_mark),
                                                         _mm256_cmpeq_epi8(v1, end_mark)));
      lf = _mm256_or_si256(
          lf, _mm256_or_si256(_mm256_cmpeq_epi8(v0, line_feed), _mm256_cmpeq_epi8(v1, line_feed)));
    }
    if (!_mm256_testz_si256(special, special) || _mm256_testz_si256(lf, lf)) break;
  }
  return at;
}

BlockShape scan_shape_avx2(const char* text, std::size_t size) {
  return scan_shape_by_windows(text, size, skip_clean_windows_avx2);
}

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif  // QUILLSTONE_X86_64

constexpr SearchKernel kScalar{"scalar", find_matches_scalar, scan_shape_scalar};
#ifdef QUILLSTONE_X86_64
constexpr SearchKernel kSse2{"sse2", find_matches_sse2, scan_shape_sse2};
constexpr SearchKernel kAvx2{"avx2", find_matches_avx2, scan_shape_avx2};
#endif

}  // namespace

const SearchKernel& best_kernel() {
#ifdef QUILLSTONE_X86_64
  static const SearchKernel& best = cpu_has_avx2() ? kAvx2 : kSse2;
  return best;
#else
  return kScalar;
#endif
}

std::vector<const SearchKernel*> runnable_kernels() {
  std::vector<const SearchKernel*> kernels = {&kScalar};
#ifdef QUILLSTONE_X86_64
  kernels.push_back(&kSse2);
  if (cpu_has_avx2()) kernels.push_back(&kAvx2);
#endif
  return kernels;
}

NeedleSearch prepare_needle(std::string_view needle, std::string_view sample) {
  std::array<std::size_t, 256> frequency{};
  for (const char c : sample) ++frequency[static_cast<unsigned char>(c)];
  auto rarity = [&](std::size_t at) { return frequency[static_cast<unsigned char>(needle[at])]; };

  NeedleSearch search{needle, 0, 0};
  {
    // Built byte by byte in memory, so the words match a load on any byte order.
    const std::size_t head_length = needle.size() < 8 ? needle.size() : 8;
    unsigned char head[8] = {};
    unsigned char mask[8] = {};
    std::memcpy(head, needle.data(), head_length);
    std::memset(mask, 0xFF, head_length);
    std::memcpy(&search.head, head, 8);
    std::memcpy(&search.head_mask, mask, 8);
    if (needle.size() > 8) std::memcpy(&search.tail, needle.data() + needle.size() - 8, 8);
  }
  if (needle.size() < 2) return search;
  // The rarest byte alone is a poor guide when bytes go together: in user=u1 the rare
  // '=' and 'u' stand in every line's user=u. So for each of the few rarest bytes, the
  // sample's occurrences of it are checked at every other position of the needle, and
  // the pair that lets through the fewest positions of the sample wins.
  std::vector<std::size_t> by_rarity(needle.size());
  for (std::size_t at = 0; at < needle.size(); ++at) by_rarity[at] = at;
  std::stable_sort(by_rarity.begin(), by_rarity.end(),
                   [&](std::size_t a, std::size_t b) { return rarity(a) < rarity(b); });
  std::size_t rarest = by_rarity[0];
  std::size_t second = by_rarity[1];
  std::size_t fewest = ~std::size_t{0};
  std::vector<std::size_t> passing(needle.size());
  for (std::size_t tried = 0; tried < needle.size() && tried < kPairTrials; ++tried) {
    const std::size_t first = by_rarity[tried];
    std::fill(passing.begin(), passing.end(), 0);
    if (sample.size() < needle.size()) break;
    const std::string_view starts = sample.substr(first, sample.size() - needle.size() + 1);
    for (auto hit = starts.find(needle[first]); hit != std::string_view::npos;
         hit = starts.find(needle[first], hit + 1)) {
      for (std::size_t at = 0; at < needle.size(); ++at) {
        passing[at] += sample[hit + at] == needle[at];
      }
    }
    for (std::size_t at = 0; at < needle.size(); ++at) {
      if (at == first) continue;
      // Ties go to the byte that is rarer on its own, which guides an empty sample too.
      const bool better =
          passing[at] < fewest ||
          (passing[at] == fewest && rarity(at) + rarity(first) < rarity(rarest) + rarity(second));
      if (better) {
        fewest = passing[at];
        rarest = first;
        second = at;
      }
    }
  }
  search.rare_first = rarest < second ? rarest : second;
  search.rare_second = rarest < second ? second : rarest;
  return search;
}

}  // namespace quillstone
