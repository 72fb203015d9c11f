#pragma once

// What the vector files of the engine share: whether this is x86-64, its intrinsics, and
// the marker for AVX2 helpers. Every x86-64 CPU has SSE2; AVX2 is chosen at run time
// (cpu_has_avx2), so no file is compiled for it as a whole: each AVX2 function says so in
// its target attribute, and no code a non-AVX2 CPU runs can come out compiled for AVX2.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define QUILLSTONE_X86_64 1
#include <immintrin.h>

/// AVX2 helpers that take or return vectors are always inlined into their AVX2 callers:
/// Win64 aligns the stack to 16 bytes only, so on MinGW a 32-byte vector passed through
/// it would fault.
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace quillstone {

/// Whether this CPU runs the AVX2 kernel (AVX2, BMI1 and POPCNT).
bool cpu_has_avx2();

// Loads of 16 and 32 bytes anywhere, and the top bits of 64 compared bytes as one word.

inline __m128i load_sse2(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline std::uint64_t bits_sse2(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
}

AVX2_INLINE __m256i load_avx2(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

AVX2_INLINE std::uint64_t bits_avx2(__m256i low, __m256i high) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(low))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
}

}  // namespace quillstone
#endif
