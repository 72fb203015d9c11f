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
#include <string>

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

// ----------------------------------------------------------- multi-string, shared

inline std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);  // compiles to one load, no call
  return word;
}

/// Whether the `length` bytes at a and b are equal; a word at a time, since msvcrt's
/// memcmp (MinGW's) goes byte by byte.
inline bool equal_bytes(const char* a, const char* b, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    if (load_word(a + i) != load_word(b + i)) return false;
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

/// Confirms the `count` candidate positions (ascending, each with a verified bucket bit in
/// bits[p - begin]) needle by needle. Two words around each candidate hold the frame of
/// every needle of its buckets; counts and list lengths grow by the comparison's result,
/// as a branch per candidate mispredicts too often on needles found in most lines.
inline void confirm_candidate(const char* text, std::size_t size, std::size_t p, unsigned buckets,
                              const MultiSearch& search, TileOutput& output) {
  const BucketNeedle* const needles = search.needles.data();
  {
    const std::uint64_t before = load_word(text + p - 8);
    const std::uint64_t after = load_word(text + p);
    do {
      const unsigned bucket = static_cast<unsigned>(__builtin_ctz(buckets));
      buckets &= buckets - 1;
      for (std::uint32_t e = search.bucket_begin[bucket]; e < search.bucket_begin[bucket + 1];
           ++e) {
        const BucketNeedle& needle = needles[e];
        const std::size_t start = p - needle.offset;  // wraps when p < offset: out of bounds
        bool hit = (((before ^ needle.frame[0]) & needle.frame_mask[0]) |
                    ((after ^ needle.frame[1]) & needle.frame_mask[1])) == 0;
        hit &= (p >= needle.offset) & (start + needle.length <= size);
        if (!needle.frame_holds_all && hit)
          hit = equal_bytes(text + start, needle.bytes, needle.length);
        output.counts[needle.slot] += hit;
        if (needle.list >= 0) {
          const auto list = static_cast<std::size_t>(needle.list);
          output.lists[list][output.stored[list]] = static_cast<std::uint32_t>(start);
          output.stored[list] += hit;
        }
      }
    } while (buckets != 0);
  }
}

void confirm_candidates_multi(const char* text, std::size_t size, std::size_t begin,
                              const MultiSearch& search, const std::uint8_t* bits,
                              const std::uint32_t* candidates, std::size_t count,
                              TileOutput& output) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t p = candidates[i];
    confirm_candidate(text, size, p, bits[p - begin] & search.verified, search, output);
  }
}

/// Adds the exact buckets' counts, without the bits of windows that run past the text's
/// end (their bytes past it are whatever the buffer holds).
void add_exact_counts(std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, const std::uint8_t* bits,
                      const std::uint64_t* exact_bits, TileOutput& output) {
  for (unsigned rest = search.exact; rest != 0; rest &= rest - 1) {
    const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
    std::uint64_t count = exact_bits[bucket];
    const std::size_t length = search.exact_length[bucket];
    const std::size_t first_past = size + 1 >= length ? size + 1 - length : 0;
    for (std::size_t p = first_past > begin ? first_past : begin; p < end; ++p) {
      count -= (bits[p - begin] >> bucket) & 1u;
    }
    output.counts[search.exact_slot[bucket]] += count;
  }
}

/// The bucket bits of the window at `at`.
inline std::uint8_t window_bits(const MultiSearch& search, const char* at) {
  std::uint8_t bits = 0xFF;
  for (std::size_t i = 0; i < kWindowLength; ++i) {
    const auto byte = static_cast<unsigned char>(at[i]);
    bits &= search.low[i][byte & 15] & search.high[i][byte >> 4];
  }
  return bits;
}

void scan_tile_scalar(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, TileScratch& scratch, TileOutput& output) {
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
  confirm_candidates_multi(text, size, begin, search, scratch.bits, scratch.candidates, count,
                           output);
  add_exact_counts(size, begin, end, search, scratch.bits, exact_bits, output);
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
/// longer one whose words matched goes on to compare the rest. step_reach leaves room for the
/// loads.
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
        hit = equal_bytes(text + at + 8, needle.bytes.data() + 8, length - 8);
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
    if (equal_bytes(text + at, needle.bytes.data(), length)) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
  }
  return count;
}

/// The shape scan's vector part tests whole windows of this many bytes at a time: a
/// window with an LF and without a 0x00 or 0x1A byte is clean. A line of 1024 bytes or
/// more always covers a whole window, so where every window is clean no line is long,
/// and only the few windows that are not clean need a closer look.
constexpr std::size_t kWindow = 512;

/// The LF bytes and the special bytes (0x00, 0x1A) of 64 bytes, one bit per byte.
struct StepMasks {
  std::uint64_t lf;
  std::uint64_t special;
};

/// Shape of the text, with `skip_clean_windows(text, at, size)` giving how far the clean
/// windows from `at` reach and `step_masks(at)` the masks of the 64 bytes at `at`.
/// Between clean stretches it goes 64 bytes a step through the window that stopped them,
/// on to a step past that window that holds an LF, and starts the windows again at the
/// line start after it, so that every long line is found. In a step only the line that
/// its first LF ends can be long: every other line of the step lies inside it.
///
/// Steps rather than bytes: the long lines of a log (dumps of thousands of bytes) stop
/// the windows for their whole length, and going through them byte by byte took a third
/// of the shape scan's time on the benchmark log.
template <class SkipCleanWindows, class MasksOf>
BlockShape scan_shape_by_windows(const char* text, std::size_t size, SkipCleanWindows skip,
                                 MasksOf step_masks) {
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
    std::size_t step = stop;
    bool windows_again = false;
    for (; step + 64 <= size; step += 64) {
      const StepMasks masks = step_masks(text + step);
      // Only the LF bytes before the first special byte count; all when there is none.
      const std::uint64_t lf = masks.lf & (masks.special - 1) & ~masks.special;
      if (lf != 0) {
        const std::size_t first = step + static_cast<std::size_t>(__builtin_ctzll(lf));
        if (!fits_one_record(first - shape.after_last_lf)) {
          shape.long_line_start = shape.after_last_lf;
          return shape;
        }
        shape.after_last_lf = step + 64 - static_cast<std::size_t>(__builtin_clzll(lf));
      }
      if (masks.special != 0) {
        shape.first_special = step + static_cast<std::size_t>(__builtin_ctzll(masks.special));
        return shape;
      }
      if (lf != 0 && step + 64 >= stop + kWindow) {
        windows_again = true;
        break;
      }
    }
    if (!windows_again) return finish_shape_scalar(text, step, size, shape);
    at = shape.after_last_lf;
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

StepMasks step_masks_sse2(const char* at) {
  const __m128i end_mark = _mm_set1_epi8(0x1A);
  const __m128i line_feed = _mm_set1_epi8('\n');
  __m128i lf[4];
  __m128i special[4];
  for (int i = 0; i < 4; ++i) {
    const __m128i v = load_sse2(at + 16 * i);
    lf[i] = _mm_cmpeq_epi8(v, line_feed);
    special[i] = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_cmpeq_epi8(v, end_mark));
  }
  return {bits_sse2(lf[0], lf[1], lf[2], lf[3]),
          bits_sse2(special[0], special[1], special[2], special[3])};
}

BlockShape scan_shape_sse2(const char* text, std::size_t size) {
  return scan_shape_by_windows(text, size, skip_clean_windows_sse2, step_masks_sse2);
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

/// The 32 bytes of bucket bits of the windows at `at`.
AVX2_INLINE __m256i window_bits_avx2(const char* at, const __m256i* low, const __m256i* high) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i bits = _mm256_set1_epi8(-1);
  for (std::size_t i = 0; i < kWindowLength; ++i) {
    const __m256i v = load_avx2(at + i);
    const __m256i lo = _mm256_shuffle_epi8(low[i], _mm256_and_si256(v, nibble));
    const __m256i hi =
        _mm256_shuffle_epi8(high[i], _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    bits = _mm256_and_si256(bits, _mm256_and_si256(lo, hi));
  }
  return bits;
}

/// 32 bytes of 0xFF, then 32 zero bytes: a load from inside it masks a partial step.
alignas(64) constexpr unsigned char kStepMask[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

/// Adds the byte counters of confirm_candidates_avx2's tally to the totals.
AVX2_INLINE void add_tally(__m256i tally, std::uint64_t (&totals)[kBucketCount][4]) {
  alignas(32) std::uint8_t bytes[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), tally);
  for (unsigned lane = 0; lane < 4; ++lane) {
    for (unsigned bucket = 0; bucket < kBucketCount; ++bucket)
      totals[bucket][lane] += bytes[8 * lane + bucket];
  }
}

/// The byte of bucket b in each 64-bit lane, for adding a bucket's hits to the tally.
alignas(32) constexpr std::uint64_t kBucketByte[kBucketCount][4] = {
    {0xFFull, 0xFFull, 0xFFull, 0xFFull},
    {0xFFull << 8, 0xFFull << 8, 0xFFull << 8, 0xFFull << 8},
    {0xFFull << 16, 0xFFull << 16, 0xFFull << 16, 0xFFull << 16},
    {0xFFull << 24, 0xFFull << 24, 0xFFull << 24, 0xFFull << 24},
    {0xFFull << 32, 0xFFull << 32, 0xFFull << 32, 0xFFull << 32},
    {0xFFull << 40, 0xFFull << 40, 0xFFull << 40, 0xFFull << 40},
    {0xFFull << 48, 0xFFull << 48, 0xFFull << 48, 0xFFull << 48},
    {0xFFull << 56, 0xFFull << 56, 0xFFull << 56, 0xFFull << 56}};

/// Which of needles 0 to 3 of `bucket` stand in the frame `around` (the 16 bytes around a
/// candidate in both halves): all ones in the 64-bit lanes of those that do, lanes holding
/// needles 0, 2, 1, 3. A needle matches when both its words do; a missing needle always.
AVX2_INLINE __m256i bucket_hits_avx2(__m256i around, const MultiSearch& search, unsigned bucket) {
  const auto* frame = reinterpret_cast<const __m256i*>(search.bucket_frame[bucket]);
  const auto* mask = reinterpret_cast<const __m256i*>(search.bucket_mask[bucket]);
  const __m256i zero = _mm256_setzero_si256();
  // Words of needles 0 and 1, then of needles 2 and 3.
  const __m256i words01 =
      _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_xor_si256(around, _mm256_loadu_si256(frame)),
                                          _mm256_loadu_si256(mask)),
                         zero);
  const __m256i words23 =
      _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_xor_si256(around, _mm256_loadu_si256(frame + 1)),
                                          _mm256_loadu_si256(mask + 1)),
                         zero);
  return _mm256_and_si256(_mm256_unpacklo_epi64(words01, words23),
                          _mm256_unpackhi_epi64(words01, words23));
}

/// Adds a bucket's hits to the tally's byte counters of that bucket.
AVX2_INLINE __m256i tally_hits(__m256i tally, __m256i hits, unsigned bucket) {
  return _mm256_sub_epi8(
      tally, _mm256_and_si256(
                 hits, _mm256_load_si256(reinterpret_cast<const __m256i*>(kBucketByte[bucket]))));
}

/// confirm_candidates_multi with the needles of a bucket compared 4 at once: the 16 bytes
/// around the candidate, broadcast to both halves, against the frames of needles 0 and 1
/// and of needles 2 and 3, a needle matching when both its words do. Candidates near the
/// text's edges, and buckets the frames cannot serve, go needle by needle.
__attribute__((target("avx2"))) void confirm_candidates_avx2(
    const char* text, std::size_t size, std::size_t begin, const MultiSearch& search,
    const std::uint8_t* bits, const std::uint32_t* candidates, std::size_t count,
    TileOutput& output) {
  // The counts live in one register while candidates are confirmed: byte b of lane k
  // counts the hits of lane k's needle in bucket b, and they go to the totals before a
  // byte can overflow. Counters in memory, added at every candidate, cost 6 % of the time
  // at 20 strings on the benchmark log, each add waiting for the one before it.
  std::uint64_t totals[kBucketCount][4] = {};
  const __m256i zero = _mm256_setzero_si256();
  __m256i tally = zero;
  const unsigned verified = search.verified;
  const unsigned one_by_one = search.one_by_one;
  if ((one_by_one | search.listed) == 0) {
    // Without lists the order of the candidates does not matter, so the few whose frame
    // leaves the text (the first and last, as candidates ascend) go needle by needle first,
    // and the rest are confirmed with no test of their own. At 20 strings on the benchmark
    // log the whole run took 0.79 times as long as with those tests at every candidate
    // (paired runs, one core).
    std::size_t first = 0;
    while (first < count && candidates[first] < 8) ++first;
    std::size_t last = count;
    while (last > first && candidates[last - 1] + 8 > size) --last;
    auto needle_by_needle = [&](std::size_t i) {
      const std::size_t p = candidates[i];
      confirm_candidate(text, size, p, bits[p - begin] & verified, search, output);
    };
    for (std::size_t i = 0; i < first; ++i) needle_by_needle(i);
    for (std::size_t i = last; i < count; ++i) needle_by_needle(i);
    // A candidate adds at most 1 to each byte: 255 of them fill none.
    for (std::size_t i = first; i < last;) {
      const std::size_t chunk_end = last - i > 255 ? i + 255 : last;
      for (; i < chunk_end; ++i) {
        const std::size_t p = candidates[i];
        unsigned buckets = bits[p - begin] & verified;
        const __m256i around = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p - 8)));
        do {
          const unsigned bucket = static_cast<unsigned>(__builtin_ctz(buckets));
          buckets &= buckets - 1;
          tally = tally_hits(tally, bucket_hits_avx2(around, search, bucket), bucket);
        } while (buckets != 0);
      }
      add_tally(tally, totals);
      tally = zero;
    }
  } else {
    std::size_t tallied = 0;  // candidates since the totals were last brought up to date
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = candidates[i];
      unsigned buckets = bits[p - begin] & verified;
      // A frame inside the text holds every needle of these buckets within the text.
      if ((buckets & one_by_one) != 0 || p < 8 || p + 8 > size) {
        confirm_candidate(text, size, p, buckets, search, output);
        continue;
      }
      const __m256i around = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p - 8)));
      do {
        const unsigned bucket = static_cast<unsigned>(__builtin_ctz(buckets));
        buckets &= buckets - 1;
        const __m256i hits = bucket_hits_avx2(around, search, bucket);
        tally = tally_hits(tally, hits, bucket);
        if ((search.listed >> bucket) & 1) {
          const auto lanes = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(hits)));
          for (std::uint32_t e = search.bucket_begin[bucket]; e < search.bucket_begin[bucket + 1];
               ++e) {
            const BucketNeedle& needle = search.needles[e];
            if (needle.list < 0) continue;
            const std::uint32_t n = e - search.bucket_begin[bucket];
            const unsigned lane = (n & 1) * 2 + (n >> 1);  // lanes hold needles 0, 2, 1, 3
            const auto list = static_cast<std::size_t>(needle.list);
            output.lists[list][output.stored[list]] = static_cast<std::uint32_t>(p - needle.offset);
            output.stored[list] += (lanes >> lane) & 1;
          }
        }
      } while (buckets != 0);
      // A candidate adds at most 1 to each byte.
      if (++tallied == 255) {
        add_tally(tally, totals);
        tally = zero;
        tallied = 0;
      }
    }
    add_tally(tally, totals);
  }
  for (unsigned rest = verified & ~one_by_one; rest != 0; rest &= rest - 1) {
    const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
    for (unsigned lane = 0; lane < 4; ++lane) {
      const std::uint32_t slot = search.lane_slot[bucket][lane];
      if (slot != MultiSearch::kNoLaneSlot) output.counts[slot] += totals[bucket][lane];
    }
  }
}

__attribute__((target("avx2,bmi,popcnt"))) void scan_tile_avx2(const char* text, std::size_t size,
                                                               std::size_t begin, std::size_t end,
                                                               const MultiSearch& search,
                                                               TileScratch& scratch,
                                                               TileOutput& output) {
  __m256i low[kWindowLength];
  __m256i high[kWindowLength];
  for (std::size_t i = 0; i < kWindowLength; ++i) {
    low[i] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(search.low[i])));
    high[i] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(search.high[i])));
  }
  const __m256i verified = _mm256_set1_epi8(static_cast<char>(search.verified));
  const __m256i zero = _mm256_setzero_si256();
  std::uint64_t exact_bits[kBucketCount] = {};
  const unsigned exact = search.exact;
  std::uint32_t* const candidates = scratch.candidates;
  std::size_t count = 0;
  // Two steps of 32 positions make one 64-bit mask of candidates, written without a
  // branch on how many there are: six entries whatever the count, a loop only past that.
  for (std::size_t p = begin; p < end; p += 64) {
    std::uint64_t found = 0;
    for (std::size_t half = 0; half < 64; half += 32) {
      const std::size_t at = p + half;
      __m256i bits = window_bits_avx2(text + at, low, high);
      if (end - p < 64) {
        const std::size_t left = end > at ? end - at : 0;
        bits = _mm256_and_si256(bits, load_avx2(reinterpret_cast<const char*>(kStepMask) + 32 -
                                                std::min<std::size_t>(left, 32)));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch.bits + (at - begin)), bits);
      for (unsigned rest = exact; rest != 0; rest &= rest - 1) {
        const unsigned bucket = static_cast<unsigned>(__builtin_ctz(rest));
        // Bit `bucket` of each byte moved up to the byte's top bit, which movemask takes.
        const __m256i top = _mm256_sll_epi16(bits, _mm_cvtsi32_si128(7 - static_cast<int>(bucket)));
        exact_bits[bucket] += static_cast<std::uint64_t>(
            _mm_popcnt_u32(static_cast<unsigned>(_mm256_movemask_epi8(top))));
      }
      found |= static_cast<std::uint64_t>(~static_cast<std::uint32_t>(
                   _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(bits, verified), zero))))
               << half;
    }
    std::uint32_t* out = candidates + count;
    const auto found_count = static_cast<std::size_t>(_mm_popcnt_u64(found));
    count += found_count;
    const auto base = static_cast<std::uint32_t>(p);
    for (int k = 0; k < 6; ++k) {
      out[k] = base + static_cast<std::uint32_t>(_tzcnt_u64(found));
      found = _blsr_u64(found);
    }
    if (found_count <= 6) continue;
    out += 6;
    do {
      *out++ = base + static_cast<std::uint32_t>(_tzcnt_u64(found));
      found = _blsr_u64(found);
    } while (found != 0);
  }
  confirm_candidates_avx2(text, size, begin, search, scratch.bits, candidates, count, output);
  add_exact_counts(size, begin, end, search, scratch.bits, exact_bits, output);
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

// Not inlined into the shape scan, which is not compiled for AVX2; a step is taken only
// where the windows stop, so the call costs little.
__attribute__((target("avx2"))) StepMasks step_masks_avx2(const char* at) {
  const __m256i end_mark = _mm256_set1_epi8(0x1A);
  const __m256i line_feed = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v0 = load_avx2(at);
  const __m256i v1 = load_avx2(at + 32);
  return {bits_avx2(_mm256_cmpeq_epi8(v0, line_feed), _mm256_cmpeq_epi8(v1, line_feed)),
          bits_avx2(_mm256_or_si256(_mm256_cmpeq_epi8(v0, zero), _mm256_cmpeq_epi8(v0, end_mark)),
                    _mm256_or_si256(_mm256_cmpeq_epi8(v1, zero), _mm256_cmpeq_epi8(v1, end_mark)))};
}

BlockShape scan_shape_avx2(const char* text, std::size_t size) {
  return scan_shape_by_windows(text, size, skip_clean_windows_avx2, step_masks_avx2);
}

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

#endif  // QUILLSTONE_X86_64

/// Measured on the benchmark log with AVX2: 4 needles took 0.35 s alone and 0.36 s in one
/// pass, 8 needles 0.51 s alone and 0.40 s in one pass.
constexpr std::size_t kOnePassFrom = 5;

constexpr SearchKernel kScalar{"scalar", find_matches_scalar, scan_shape_scalar, scan_tile_scalar,
                               kOnePassFrom};
constexpr SearchKernel kScalarOnePass{"scalar-one-pass", find_matches_scalar, scan_shape_scalar,
                                      scan_tile_scalar, 1};
#ifdef QUILLSTONE_X86_64
constexpr SearchKernel kSse2{"sse2", find_matches_sse2, scan_shape_sse2, nullptr, 0};
constexpr SearchKernel kAvx2{"avx2", find_matches_avx2, scan_shape_avx2, scan_tile_avx2,
                             kOnePassFrom};
constexpr SearchKernel kAvx2OnePass{"avx2-one-pass", find_matches_avx2, scan_shape_avx2,
                                    scan_tile_avx2, 1};
#endif

}  // namespace

const char* find_byte(const char* text, std::size_t size, char byte) {
  std::size_t at = 0;
#ifdef QUILLSTONE_X86_64
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; at + 16 <= size; at += 16) {
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), wanted)));
    if (hits != 0) return text + at + static_cast<std::size_t>(__builtin_ctz(hits));
  }
#endif
  for (; at < size; ++at) {
    if (text[at] == byte) return text + at;
  }
  return nullptr;
}

bool same_bytes(const char* a, const char* b, std::size_t length) {
  return equal_bytes(a, b, length);
}

std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const char* const data = text.data();
  const std::size_t length = needle.size();
  const std::size_t last_start = text.size() - length;
  if (length == 1) {
    const char* hit = find_byte(data + from, last_start - from + 1, needle[0]);
    return hit ? static_cast<std::size_t>(hit - data) : std::string_view::npos;
  }
#ifdef QUILLSTONE_X86_64
  // The first and the last byte at 16 starts at once. The exact path searches long lines
  // this way, and in their dumps of digits a needle's first byte alone (the 7 of 777)
  // stood every few bytes: finding it and comparing the rest took 7 % of the time at 20
  // strings on the benchmark log.
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[length - 1]);
  for (; from + 16 <= last_start + 1; from += 16) {
    auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from)), first),
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + length - 1)),
                       last))));
    for (; hits != 0; hits &= hits - 1) {
      const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(hits));
      if (equal_bytes(data + at + 1, needle.data() + 1, length - 2)) return at;
    }
  }
#endif
  for (; from <= last_start; ++from) {
    if (data[from] == needle[0] && equal_bytes(data + from + 1, needle.data() + 1, length - 1))
      return from;
  }
  return std::string_view::npos;
}

const SearchKernel& best_kernel() {
#ifdef QUILLSTONE_X86_64
  static const SearchKernel& best = cpu_has_avx2() ? kAvx2 : kSse2;
  return best;
#else
  return kScalar;
#endif
}

std::vector<const SearchKernel*> runnable_kernels() {
  std::vector<const SearchKernel*> kernels = {&kScalar, &kScalarOnePass};
#ifdef QUILLSTONE_X86_64
  kernels.push_back(&kSse2);
  if (cpu_has_avx2()) {
    kernels.push_back(&kAvx2);
    kernels.push_back(&kAvx2OnePass);
  }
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

namespace {

/// A window shared by one or more needles, and the needles that have it.
struct WindowGroup {
  std::string window;  ///< kWindowLength bytes, or the whole needle when it is shorter
  double passes = 0;   ///< share of sample positions where the window stands
  std::vector<std::size_t> members;
};

/// A bucket being formed: its groups and the nibble sets of each window byte.
struct BucketPlan {
  std::vector<std::size_t> groups;
  std::size_t needles = 0;
  double true_passes = 0;
  std::uint16_t low[kWindowLength] = {};
  std::uint16_t high[kWindowLength] = {};
  bool exact = false;
};

/// Verifying a candidate costs about this many times a position's share of the filter.
constexpr double kConfirmCost = 1.0;
/// What an exact bucket costs per position: its bits are counted, never confirmed.
constexpr double kExactCost = 0.02;
/// Buckets are not merged past this many needles while another merge is possible.
constexpr std::size_t kBucketNeedles = 4;

void add_window(BucketPlan& plan, std::string_view window) {
  for (std::size_t i = 0; i < kWindowLength; ++i) {
    if (i < window.size()) {
      const auto byte = static_cast<unsigned char>(window[i]);
      plan.low[i] |= static_cast<std::uint16_t>(1u << (byte & 15));
      plan.high[i] |= static_cast<std::uint16_t>(1u << (byte >> 4));
    } else {
      plan.low[i] = plan.high[i] = 0xFFFF;  // a short needle passes any byte here
    }
  }
}

/// The share of sample positions that pass the bucket's filter, taking its window bytes
/// as independent (never less than its own windows' true share), times what each costs.
double plan_cost(const BucketPlan& plan, const std::array<double, 256>& byte_share) {
  if (plan.exact) return kExactCost;
  double passes = 1;
  for (std::size_t i = 0; i < kWindowLength; ++i) {
    // Only the bytes both nibble sets let through, in ascending order: the greedy merge
    // asks for this some 10^5 times at 20 needles, and a loop over all 256 bytes made
    // the preparation take 9 ms, longer than a range's count on all cores.
    double share = 0;
    for (unsigned high = 0; high < 16; ++high) {
      if ((plan.high[i] >> high & 1) == 0) continue;
      for (unsigned low = 0; low < 16; ++low) {
        if (plan.low[i] >> low & 1) share += byte_share[high * 16 + low];
      }
    }
    passes *= share;
  }
  return std::max(passes, plan.true_passes) * kConfirmCost * static_cast<double>(plan.needles);
}

}  // namespace

MultiSearch prepare_multi_search(const std::vector<MultiNeedle>& needles, std::string_view sample) {
  std::array<double, 256> byte_share{};
  for (const char c : sample) byte_share[static_cast<unsigned char>(c)] += 1;
  for (double& share : byte_share) share = sample.empty() ? 1.0 / 256 : share / sample.size();

  // The windows each needle may use: its whole self when shorter than a window; else
  // those that keep a needle of up to 16 bytes inside the frame around the window, or a
  // longer needle's frame inside the needle.
  auto key_of = [](std::string_view window) {
    std::uint32_t key = static_cast<std::uint32_t>(window.size()) << 24;
    for (std::size_t i = 0; i < window.size(); ++i)
      key |= static_cast<std::uint32_t>(static_cast<unsigned char>(window[i])) << (8 * i);
    return key;
  };
  struct Choice {
    std::size_t first;
    std::size_t last;
  };
  std::vector<Choice> choices;
  std::vector<std::uint32_t> keys;
  for (const MultiNeedle& needle : needles) {
    const std::size_t length = needle.bytes.size();
    Choice choice{0, 0};
    if (length > 16) {
      choice = {8, std::min(length - 8, std::size_t{8 + 64})};  // at most 65 tried
    } else if (length >= kWindowLength) {
      choice = {length > 8 ? length - 8 : 0, std::min<std::size_t>(8, length - kWindowLength)};
    }
    choices.push_back(choice);
    for (std::size_t o = choice.first; o <= choice.last; ++o)
      keys.push_back(key_of(needle.bytes.substr(o, std::min(kWindowLength, length))));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  static_assert(kWindowLength == 3, "windows are counted by their byte, pair and triple");
  // Windows of 1 byte are counted in a table; one of 2 or 3 bytes is looked up only where
  // its first two bytes begin some needle's window, which few sample positions do. (A
  // binary search at every position and width took 2 ms; tables of every pair would
  // stay resident in each range's thread.)
  std::vector<std::uint32_t> byte_counts(256);
  std::vector<std::uint64_t> wanted_pair(65536 / 64);
  for (const std::uint32_t key : keys) {
    if (key >> 24 >= 2) wanted_pair[(key & 0xFFFF) / 64] |= std::uint64_t{1} << (key & 63);
  }
  std::vector<std::uint32_t> key_counts(keys.size());
  auto add_key = [&](std::uint32_t key) {
    const auto hit = std::lower_bound(keys.begin(), keys.end(), key);
    if (hit != keys.end() && *hit == key)
      ++key_counts[static_cast<std::size_t>(hit - keys.begin())];
  };
  auto byte_at = [&](std::size_t p) { return static_cast<unsigned char>(sample[p]); };
  for (std::size_t p = 0; p < sample.size(); ++p) {
    ++byte_counts[byte_at(p)];
    if (p + 2 > sample.size()) continue;
    const std::uint32_t pair = byte_at(p) | std::uint32_t{byte_at(p + 1)} << 8;
    if ((wanted_pair[pair / 64] >> (pair & 63) & 1) == 0) continue;
    add_key(pair | 2u << 24);
    if (p + kWindowLength <= sample.size()) add_key(key_of(sample.substr(p, kWindowLength)));
  }
  auto count_of = [&](std::string_view window) -> std::uint32_t {
    const std::uint32_t key = key_of(window);
    if (window.size() == 1) return byte_counts[key & 0xFF];
    return key_counts[static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), key) -
                                               keys.begin())];
  };

  // Each needle's rarest window; needles with the same window form a group.
  std::vector<std::size_t> offsets;
  std::vector<WindowGroup> groups;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    const std::string_view bytes = needles[k].bytes;
    const std::size_t width = std::min(kWindowLength, bytes.size());
    std::size_t best = choices[k].first;
    for (std::size_t o = choices[k].first + 1; o <= choices[k].last; ++o) {
      if (count_of(bytes.substr(o, width)) < count_of(bytes.substr(best, width))) best = o;
    }
    offsets.push_back(best);
    const std::string window(bytes.substr(best, width));
    std::size_t g = 0;
    while (g < groups.size() && groups[g].window != window) ++g;
    if (g == groups.size()) {
      const double share = sample.empty() ? 0.0
                                          : static_cast<double>(count_of(window)) /
                                                static_cast<double>(sample.size());
      groups.push_back({window, share, {}});
    }
    groups[g].members.push_back(k);
  }

  // One bucket per group, then the cheapest merges until 8 are left.
  std::vector<BucketPlan> plans;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    BucketPlan plan;
    plan.groups = {g};
    plan.needles = groups[g].members.size();
    plan.true_passes = groups[g].passes;
    add_window(plan, groups[g].window);
    const MultiNeedle& only = needles[groups[g].members[0]];
    plan.exact = plan.needles == 1 && only.bytes.size() <= kWindowLength && only.list < 0;
    plans.push_back(plan);
  }
  while (plans.size() > kBucketCount) {
    std::size_t best_a = 0;
    std::size_t best_b = 1;
    double best_increase = 0;
    bool best_fits = false;
    bool found = false;
    for (std::size_t a = 0; a < plans.size(); ++a) {
      for (std::size_t b = a + 1; b < plans.size(); ++b) {
        BucketPlan merged;  // without its groups, which the cost does not look at
        merged.needles = plans[a].needles + plans[b].needles;
        merged.true_passes = plans[a].true_passes;
        std::copy(std::begin(plans[a].low), std::end(plans[a].low), merged.low);
        std::copy(std::begin(plans[a].high), std::end(plans[a].high), merged.high);
        merged.true_passes += plans[b].true_passes;
        for (std::size_t i = 0; i < kWindowLength; ++i) {
          merged.low[i] |= plans[b].low[i];
          merged.high[i] |= plans[b].high[i];
        }
        const double increase = plan_cost(merged, byte_share) - plan_cost(plans[a], byte_share) -
                                plan_cost(plans[b], byte_share);
        const bool fits = merged.needles <= kBucketNeedles;
        if (!found || (fits && !best_fits) || (fits == best_fits && increase < best_increase)) {
          found = true;
          best_a = a;
          best_b = b;
          best_increase = increase;
          best_fits = fits;
        }
      }
    }
    BucketPlan& into = plans[best_a];
    into.exact = false;
    into.needles += plans[best_b].needles;
    into.true_passes += plans[best_b].true_passes;
    into.groups.insert(into.groups.end(), plans[best_b].groups.begin(), plans[best_b].groups.end());
    for (std::size_t i = 0; i < kWindowLength; ++i) {
      into.low[i] |= plans[best_b].low[i];
      into.high[i] |= plans[best_b].high[i];
    }
    plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(best_b));
  }

  MultiSearch search;
  for (std::size_t b = 0; b < plans.size(); ++b) {
    const auto bit = static_cast<std::uint8_t>(1u << b);
    for (std::size_t i = 0; i < kWindowLength; ++i) {
      for (unsigned nibble = 0; nibble < 16; ++nibble) {
        if (plans[b].low[i] >> nibble & 1) search.low[i][nibble] |= bit;
        if (plans[b].high[i] >> nibble & 1) search.high[i][nibble] |= bit;
      }
    }
    search.bucket_begin[b] = static_cast<std::uint32_t>(search.needles.size());
    for (std::uint32_t& slot : search.lane_slot[b]) slot = MultiSearch::kNoLaneSlot;
    if (plans[b].exact) {
      const std::size_t k = groups[plans[b].groups[0]].members[0];
      search.exact |= bit;
      search.exact_slot[b] = needles[k].slot;
      search.exact_length[b] = static_cast<std::uint32_t>(needles[k].bytes.size());
      continue;
    }
    search.verified |= bit;
    for (const std::size_t g : plans[b].groups) {
      for (const std::size_t k : groups[g].members) {
        const std::string_view bytes = needles[k].bytes;
        BucketNeedle entry;
        entry.offset = static_cast<std::uint32_t>(offsets[k]);
        entry.length = static_cast<std::uint32_t>(bytes.size());
        entry.slot = needles[k].slot;
        entry.list = needles[k].list;
        entry.bytes = bytes.data();
        // Built byte by byte in memory, so the words match a load on any byte order.
        unsigned char frame[16] = {};
        unsigned char mask[16] = {};
        std::size_t covered = 0;
        for (std::size_t j = 0; j < bytes.size(); ++j) {
          const std::size_t at = j + 8 - offsets[k];  // may wrap: then outside the frame
          if (at < 16) {
            frame[at] = static_cast<unsigned char>(bytes[j]);
            mask[at] = 0xFF;
            ++covered;
          }
        }
        std::memcpy(entry.frame, frame, 16);
        std::memcpy(entry.frame_mask, mask, 16);
        entry.frame_holds_all = covered == bytes.size();
        const auto n = search.needles.size() - search.bucket_begin[b];
        if (n < 4) {
          std::memcpy(&search.bucket_frame[b][2 * n], frame, 16);
          std::memcpy(&search.bucket_mask[b][2 * n], mask, 16);
          search.lane_slot[b][(n & 1) * 2 + (n >> 1)] = entry.slot;
        }
        if (n >= 4 || !entry.frame_holds_all) search.one_by_one |= bit;
        if (entry.list >= 0) search.listed |= bit;
        search.needles.push_back(entry);
      }
    }
  }
  for (std::size_t b = plans.size(); b <= kBucketCount; ++b)
    search.bucket_begin[b] = static_cast<std::uint32_t>(search.needles.size());
  for (const MultiNeedle& needle : needles)
    search.longest = std::max(search.longest, needle.bytes.size());
  return search;
}

}  // namespace quillstone
