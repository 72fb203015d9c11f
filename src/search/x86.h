#pragma once

// What the vector files of the engine share: whether this is x86-64, its intrinsics, and
// which widths this CPU runs. Every x86-64 CPU has SSE2; AVX2 and AVX-512 are chosen at
// run time (cpu_vector_width), so no file is compiled for them as a whole: their scans
// are compiled inside target regions (target_region.h), and no code a CPU without them
// runs can come out compiled for them.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define QUILLSTONE_X86_64 1
#include <immintrin.h>

namespace quillstone {

/// The widest vectors this CPU and its system run for the kernels: AVX2 with BMI1 and
/// POPCNT, and AVX-512 with its byte instructions (BW) besides.
enum class VectorWidth { Sse2, Avx2, Avx512 };
VectorWidth cpu_vector_width();

/// 16 bytes anywhere.
inline __m128i load_sse2(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

/// The top bits of 64 compared bytes, in four registers, as one word.
inline std::uint64_t bits_sse2(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
}

}  // namespace quillstone
#endif
