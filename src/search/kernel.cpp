#include "search/kernel.h"

#include "search/x86.h"

#ifdef QUILLSTONE_X86_64
#include <cpuid.h>
#endif

namespace quillstone {
namespace {

/// With the AVX2 kernel, against the needles searched alone, the one pass took 1.17 times
/// as long at 4 needles on the dense log (the sparse log: 0.99), and 1.03 at 5 (0.88).
constexpr std::size_t kOnePassFrom = 5;
/// With its one pass filtering 64 positions a step, 4 strings took 0.93 times as long in
/// one pass as alone on the sparse log and 1.06 on the dense one (paired, one core): at 5
/// strings the two logs already part so (1.12 and 0.88 the other way round). Searched
/// alone, 4 strings on the sparse log took up to 1.21 times as long as 5 in one pass.
constexpr std::size_t kOnePassFromAvx512 = 4;
/// Over a file of 16 KB with 20 strings, the one pass (with its plan) and the needles alone
/// took the same time, over 4 KB the needles alone 0.94 of it; over a one-line file the
/// plan took a fifth of the run.
constexpr std::size_t kOnePassInputFrom = 16 * 1024;

constexpr SearchKernel kScalar{
    "scalar",          find_matches_scalar, scan_shape_scalar,           scan_tile_scalar,
    kOnePassFrom,      kOnePassInputFrom,   count_in_plain_lines_scalar, follow_line_runs_scalar,
    count_bytes_scalar};
constexpr SearchKernel kScalarOnePass{
    "scalar-one-pass",           find_matches_scalar,     scan_shape_scalar, scan_tile_scalar, 1, 0,
    count_in_plain_lines_scalar, follow_line_runs_scalar, count_bytes_scalar};
#ifdef QUILLSTONE_X86_64
constexpr SearchKernel kSse2{"sse2", find_matches_sse2, scan_shape_sse2,       nullptr,         0,
                             0,      nullptr,           follow_line_runs_sse2, count_bytes_sse2};
constexpr SearchKernel kAvx2{
    "avx2",          find_matches_avx2, scan_shape_avx2,           scan_tile_avx2,
    kOnePassFrom,    kOnePassInputFrom, count_in_plain_lines_avx2, follow_line_runs_avx2,
    count_bytes_avx2};
constexpr SearchKernel kAvx2OnePass{
    "avx2-one-pass",           find_matches_avx2,     scan_shape_avx2, scan_tile_avx2, 1, 0,
    count_in_plain_lines_avx2, follow_line_runs_avx2, count_bytes_avx2};
// AVX-512 where it pays: the single-string scans and one string counted in the scan of
// the plain lines' shape, with 64 bytes a load and the pair's second compare masked by its
// first, and the one pass's filter 64 positions a step.
constexpr SearchKernel kAvx512{
    "avx512",           find_matches_avx512, scan_shape_avx512,           scan_tile_avx512,
    kOnePassFromAvx512, kOnePassInputFrom,   count_in_plain_lines_avx512, follow_line_runs_avx512,
    count_bytes_avx512};
constexpr SearchKernel kAvx512OnePass{
    "avx512-one-pass",           find_matches_avx512,     scan_shape_avx512, scan_tile_avx512, 1, 0,
    count_in_plain_lines_avx512, follow_line_runs_avx512, count_bytes_avx512};
#endif

}  // namespace

#ifdef QUILLSTONE_X86_64
// Three CPUID leaves and XGETBV, asked directly: __builtin_cpu_init asks for every feature
// the compiler knows, and under a hypervisor each CPUID traps; it took 7 % of a run over
// a one-line file.
VectorWidth cpu_vector_width() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return VectorWidth::Sse2;
  if ((ecx & bit_POPCNT) == 0 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0)
    return VectorWidth::Sse2;
  // The system must save the vector registers' upper halves (XCR0 bits 1 and 2), and for
  // AVX-512 the mask registers and the upper halves of all 32 registers (bits 5 to 7).
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  if ((xcr0 & 6) != 6) return VectorWidth::Sse2;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return VectorWidth::Sse2;
  if ((ebx & bit_AVX2) == 0 || (ebx & bit_BMI) == 0) return VectorWidth::Sse2;
  const bool avx512 =
      (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0 && (xcr0 & 0xE0) == 0xE0;
  return avx512 ? VectorWidth::Avx512 : VectorWidth::Avx2;
}

namespace {

const SearchKernel& widest_kernel() {
  switch (cpu_vector_width()) {
    case VectorWidth::Avx512:
      return kAvx512;
    case VectorWidth::Avx2:
      return kAvx2;
    case VectorWidth::Sse2:
      break;
  }
  return kSse2;
}

}  // namespace
#endif

const SearchKernel& best_kernel() {
#ifdef QUILLSTONE_X86_64
  static const SearchKernel& best = widest_kernel();
  return best;
#else
  return kScalar;
#endif
}

std::vector<const SearchKernel*> runnable_kernels() {
  std::vector<const SearchKernel*> kernels = {&kScalar, &kScalarOnePass};
#ifdef QUILLSTONE_X86_64
  kernels.push_back(&kSse2);
  const VectorWidth width = cpu_vector_width();
  if (width != VectorWidth::Sse2) {
    kernels.push_back(&kAvx2);
    kernels.push_back(&kAvx2OnePass);
  }
  if (width == VectorWidth::Avx512) {
    kernels.push_back(&kAvx512);
    kernels.push_back(&kAvx512OnePass);
  }
#endif
  return kernels;
}

}  // namespace quillstone
