#pragma once

#include <cstddef>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace quillstone {

/// The stack each counting thread reserves. A thread's own default (8 MiB on Linux, the
/// executable's 2 MiB on Windows) is address space that a limit on it (ulimit -v) counts
/// whether it is used or not, so 15 of them could not be had under a limit that leaves
/// room for every thread's buffers. A count uses a few tens of KiB of it; the sanitizers'
/// builds, whose frames are larger, get more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kCountingStackSize = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr std::size_t kCountingStackSize = 1024 * 1024;
#else
inline constexpr std::size_t kCountingStackSize = 256 * 1024;
#endif
#else
inline constexpr std::size_t kCountingStackSize = 256 * 1024;
#endif

/// Threads that count beside the one that starts them, each on a stack of
/// kCountingStackSize, all joined before the group ends. Made with the system's own call,
/// as std::thread has no way to set the size of a stack.
class CountingThreads {
 public:
  using Entry = void (*)(void* context);

  /// Room for `capacity` threads; throws std::bad_alloc when even that cannot be had.
  explicit CountingThreads(std::size_t capacity);
  CountingThreads(const CountingThreads&) = delete;
  CountingThreads& operator=(const CountingThreads&) = delete;
  ~CountingThreads() { join_all(); }

  /// Runs `entry(context)` on a thread of its own; false when the system gives no more
  /// threads, or the group is full. `entry` must not throw.
  bool start(Entry entry, void* context);
  /// Waits for every thread started.
  void join_all();

  /// What a thread is started with.
  struct Start {
    Entry entry;
    void* context;
  };

 private:
  /// Kept here, not allocated for each thread: a thread that frees a block sets up a heap
  /// of its own first (glibc's arena, 64 MiB of address space), which a count on all
  /// CPUs otherwise never needs.
  std::vector<Start> starts_;
#ifdef _WIN32
  std::vector<void*> threads_;  ///< the threads' handles
#else
  std::vector<pthread_t> threads_;
#endif
  std::size_t capacity_;
};

}  // namespace quillstone
