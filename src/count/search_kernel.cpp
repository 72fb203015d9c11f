// The block scans: the only code in the program that uses vector instructions.
//
// Each scan has a plain scalar version, which is the reference and the fallback for
// CPUs other than x86-64, and on x86-64 an SSE2 version (every x86-64 CPU has it) and an
// AVX2 version chosen at run time. The vector versions test two rare bytes of the needle
// at 16 or 32 positions at once and confirm the few candidates with memcmp; the shape
// scan finds 0x00, 0x1A and LF bytes 16 or 32 at a time.
//
// On MinGW the AVX2 functions are leaves that take no vector arguments by value: Win64
// aligns the stack to 16 bytes only, so a spilled 32-byte vector argument would fault.
#include "count/search_kernel.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#define QUILLSTONE_X86_64 1
#include <immintrin.h>
#endif

namespace quillstone {
namespace {

constexpr std::size_t kLongLine = 1024;

bool is_special(unsigned char byte) { return byte == 0x00 || byte == 0x1A; }

// ---------------------------------------------------------------------------- scalar

std::size_t find_matches_scalar(const char* text, std::size_t size, const NeedleSearch& needle,
                                std::uint32_t* positions) {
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
      if (i - shape.after_last_lf >= kLongLine) {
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

/// Confirms the candidates in `mask` (bit j: a candidate at offset base + j).
inline std::size_t confirm_candidates(unsigned mask, const char* text, std::size_t base,
                                      const NeedleSearch& needle, std::uint32_t* positions,
                                      std::size_t count) {
  while (mask != 0) {
    const std::size_t at = base + static_cast<std::size_t>(__builtin_ctz(mask));
    mask &= mask - 1;
    if (std::memcmp(text + at, needle.bytes.data(), needle.bytes.size()) == 0) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
  }
  return count;
}

/// The candidates' tail, past the last full vector: plain compares.
inline std::size_t finish_matches(const char* text, std::size_t from, std::size_t last_start,
                                  const NeedleSearch& needle, std::uint32_t* positions,
                                  std::size_t count) {
  for (std::size_t at = from; at <= last_start; ++at) {
    if (std::memcmp(text + at, needle.bytes.data(), needle.bytes.size()) == 0) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
  }
  return count;
}

/// Line bookkeeping for one vector at `base` whose LF bits are `lf`. Returns false at a
/// long line, leaving `after_last_lf` at its start for the scalar tail to confirm.
inline bool note_line_ends(unsigned lf, std::size_t base, BlockShape& shape) {
  if (lf == 0) return true;
  const std::size_t first_lf = base + static_cast<std::size_t>(__builtin_ctz(lf));
  // Lines inside one vector are shorter than it; only the line ending at its first LF
  // can be long.
  if (first_lf - shape.after_last_lf >= kLongLine) return false;
  shape.after_last_lf = base + 32 - static_cast<std::size_t>(__builtin_clz(lf));
  return true;
}

// ------------------------------------------------------------------------------ SSE2

std::size_t find_matches_sse2(const char* text, std::size_t size, const NeedleSearch& needle,
                              std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const std::size_t last_start = size - length;
  const __m128i first = _mm_set1_epi8(needle.bytes[needle.rare_first]);
  const __m128i second = _mm_set1_epi8(needle.bytes[needle.rare_second]);
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at + 16 <= last_start + 1; at += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + needle.rare_first));
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + needle.rare_second));
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
  }
  return finish_matches(text, at, last_start, needle, positions, count);
}

BlockShape scan_shape_sse2(const char* text, std::size_t size) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i end_mark = _mm_set1_epi8(0x1A);
  const __m128i line_feed = _mm_set1_epi8('\n');
  BlockShape shape;
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, end_mark));
    if (_mm_movemask_epi8(special) != 0) break;  // the scalar tail finds the offsets
    if (!note_line_ends(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, line_feed))), at,
                        shape))
      break;
  }
  return finish_shape_scalar(text, at, size, shape);
}

// ------------------------------------------------------------------------------ AVX2

__attribute__((target("avx2"))) std::size_t find_matches_avx2(const char* text, std::size_t size,
                                                              const NeedleSearch& needle,
                                                              std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const std::size_t last_start = size - length;
  const __m256i first = _mm256_set1_epi8(needle.bytes[needle.rare_first]);
  const __m256i second = _mm256_set1_epi8(needle.bytes[needle.rare_second]);
  std::size_t count = 0;
  std::size_t at = 0;
  for (; at + 32 <= last_start + 1; at += 32) {
    const __m256i a =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + needle.rare_first));
    const __m256i b =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + needle.rare_second));
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
  }
  return finish_matches(text, at, last_start, needle, positions, count);
}

__attribute__((target("avx2"))) BlockShape scan_shape_avx2(const char* text, std::size_t size) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i end_mark = _mm256_set1_epi8(0x1A);
  const __m256i line_feed = _mm256_set1_epi8('\n');
  BlockShape shape;
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i special =
        _mm256_or_si256(_mm256_cmpeq_epi8(v, zero), _mm256_cmpeq_epi8(v, end_mark));
    if (_mm256_movemask_epi8(special) != 0) break;  // the scalar tail finds the offsets
    if (!note_line_ends(
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, line_feed))), at, shape))
      break;
  }
  return finish_shape_scalar(text, at, size, shape);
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
  if (needle.size() < 2) return search;
  std::size_t rarest = 0;
  for (std::size_t at = 1; at < needle.size(); ++at) {
    if (rarity(at) < rarity(rarest)) rarest = at;
  }
  // The second position: the rarest of the rest, preferring a byte other than the first's.
  std::size_t second = rarest == 0 ? 1 : 0;
  for (std::size_t at = 0; at < needle.size(); ++at) {
    if (at == rarest) continue;
    const bool same_byte = needle[at] == needle[rarest];
    const bool second_same = needle[second] == needle[rarest];
    if ((second_same && !same_byte) || (same_byte == second_same && rarity(at) < rarity(second)))
      second = at;
  }
  search.rare_first = rarest < second ? rarest : second;
  search.rare_second = rarest < second ? second : rarest;
  return search;
}

}  // namespace quillstone
