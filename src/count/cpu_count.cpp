/*
 * Counts the bits of the process's affinity mask on Windows and Linux, and falls back on the
 * standard library's thread count when that query fails or yields nothing.
 */
#include "count/cpu_count.h"

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace quillstone {

int usable_cpu_count() {
#if defined(_WIN32)
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    return __builtin_popcountll(static_cast<unsigned long long>(process_mask));
  }
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // This fails where the kernel's mask is wider than `cpu_set_t`.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  const unsigned threads = std::thread::hardware_concurrency();
  // The library may return 0 when it cannot tell.
  return threads > 0 ? static_cast<int>(threads) : 1;
}

}  // namespace quillstone
