#include "count/counting_threads.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#endif

namespace quillstone {
namespace {

#ifdef _WIN32
using ThreadHandle = void*;

DWORD WINAPI run_entry(LPVOID start) {
  const auto* given = static_cast<const CountingThreads::Start*>(start);
  given->entry(given->context);
  return 0;
}

/// Starts `start` on a thread of its own; false when the system gives none.
bool launch(CountingThreads::Start* start, ThreadHandle& thread) {
  // The size as a reservation, not only what is committed at first.
  thread = ::CreateThread(nullptr, kCountingStackSize, run_entry, start,
                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  return thread != nullptr;
}
#else
using ThreadHandle = pthread_t;

void* run_entry(void* start) {
  const auto* given = static_cast<const CountingThreads::Start*>(start);
  given->entry(given->context);
  return nullptr;
}

/// A stack of kCountingStackSize, or of the system's least where that is larger.
std::size_t stack_size() {
#ifdef PTHREAD_STACK_MIN
  const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  return kCountingStackSize > least ? kCountingStackSize : least;
#else
  return kCountingStackSize;
#endif
}

/// Starts `start` on a thread of its own; false when the system gives none.
bool launch(CountingThreads::Start* start, ThreadHandle& thread) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return false;
  const bool started = ::pthread_attr_setstacksize(&attributes, stack_size()) == 0 &&
                       ::pthread_create(&thread, &attributes, run_entry, start) == 0;
  ::pthread_attr_destroy(&attributes);
  return started;
}
#endif

}  // namespace

CountingThreads::CountingThreads(std::size_t capacity) : capacity_(capacity) {
  threads_.reserve(capacity);
  starts_.reserve(capacity);
}

bool CountingThreads::start(Entry entry, void* context) {
  if (threads_.size() >= capacity_) return false;
  // Reserved: no allocation, and the entries stay where the threads read them.
  starts_.push_back({entry, context});
  ThreadHandle thread;
  if (!launch(&starts_.back(), thread)) {
    starts_.pop_back();
    return false;
  }
  threads_.push_back(thread);
  return true;
}

void CountingThreads::join_all() {
  for (const auto thread : threads_) {
#ifdef _WIN32
    ::WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
    ::CloseHandle(static_cast<HANDLE>(thread));
#else
    ::pthread_join(thread, nullptr);
#endif
  }
  threads_.clear();
}

}  // namespace quillstone
