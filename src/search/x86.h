#pragma once

// What the vector files of the engine share: whether this is x86-64, its intrinsics, and
// the marker for AVX2 and AVX-512 helpers. Every x86-64 CPU has SSE2; AVX2 and AVX-512
// are chosen at run time (cpu_vector_width), so no file is compiled for them as a whole:
// each such function says so in its target attribute, and no code a CPU without them runs
// can come out compiled for them.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define QUILLSTONE_X86_64 1
#include <immintrin.h>

/// AVX2 helpers that take or return vectors are always inlined into their AVX2 callers:
/// Win64 aligns the stack to 16 bytes only, so on MinGW a 32-byte vector passed through
/// it would fault. AVX-512 helpers likewise.
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

namespace quillstone {

/// The widest vectors this CPU and its system run for the kernels: AVX2 with BMI1 and
/// POPCNT, and AVX-512 with its byte instructions (BW) besides.
enum class VectorWidth { Sse2, Avx2, Avx512 };
VectorWidth cpu_vector_width();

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

/// The 32 bytes at `at`, loaded once into a register for all their uses: the compilers
/// fold a load into each instruction that uses it, and in the plain-lines count the extra
/// loads cost more than the register.
AVX2_INLINE __m256i load_once_avx2(const char* at) {
  __m256i bytes = load_avx2(at);
  __asm__("" : "+x"(bytes));
  return bytes;
}

AVX512_INLINE __m512i load_avx512(const char* at) { return _mm512_loadu_si512(at); }

/// load_once_avx2 for 64 bytes.
AVX512_INLINE __m512i load_once_avx512(const char* at) {
  __m512i bytes = _mm512_loadu_si512(at);
  __asm__("" : "+v"(bytes));
  return bytes;
}

}  // namespace quillstone
#endif
