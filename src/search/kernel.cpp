#include "search/kernel.h"

#include "search/x86.h"

namespace quillstone {
namespace {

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

#ifdef QUILLSTONE_X86_64
bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}
#endif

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

}  // namespace quillstone
