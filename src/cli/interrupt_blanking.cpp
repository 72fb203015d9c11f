#include "cli/interrupt_blanking.h"

#include <atomic>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#endif

namespace quillstone {
namespace {

// The state a handler reads. Lock-free atomics are all that a signal handler may touch.
std::atomic<bool> g_interrupted{false};  ///< no write of the line may start any more
std::atomic<bool> g_writing{false};      ///< a write of the line is under way
std::atomic<std::size_t> g_width_shown{0};

// A blank as wide as any line the progress shows, CR on both sides.
constexpr std::size_t kMaxBlankWidth = 254;

/// Blanks the line once the write under way is done, with nothing but what a signal
/// handler may call; returns once the line is blank.
void blank_after_the_write_under_way() {
  g_interrupted.store(true);
  // The writer is on another thread (it never takes an interrupt itself), so it finishes.
  while (g_writing.load()) {
  }
  std::size_t width = g_width_shown.exchange(0);
  if (width == 0) return;
  if (width > kMaxBlankWidth) width = kMaxBlankWidth;
  char blank[kMaxBlankWidth + 2];
  blank[0] = '\r';
  for (std::size_t i = 1; i <= width; ++i) blank[i] = ' ';
  blank[width + 1] = '\r';
  const std::size_t size = width + 2;
#ifdef _WIN32
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), blank, static_cast<DWORD>(size), &written, nullptr);
#else
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::write(2, blank + done, size - done);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      return;
    }
  }
#endif
}

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    blank_after_the_write_under_way();
  }
  return FALSE;  // the next handler, the system's, ends the run as before
}
#else
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

extern "C" void on_interrupt(int signal) {
  const int saved_errno = errno;
  blank_after_the_write_under_way();
  errno = saved_errno;
  // SA_RESETHAND has put the default back; raised again, the signal ends the run as it
  // would have, once this handler returns.
  ::raise(signal);
}
#endif

}  // namespace

InterruptBlanking::InterruptBlanking() {
  g_interrupted.store(false);
  g_writing.store(false);
  g_width_shown.store(0);
#ifdef _WIN32
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
#else
  for (const int signal : kInterrupts) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction blanking {};
    blanking.sa_handler = on_interrupt;
    sigemptyset(&blanking.sa_mask);
    blanking.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(signal, &blanking, nullptr);
  }
#endif
}

InterruptBlanking::~InterruptBlanking() {
#ifdef _WIN32
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
#else
  for (const int signal : kInterrupts) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == on_interrupt) {
      ::signal(signal, SIG_DFL);
    }
  }
#endif
}

bool InterruptBlanking::begin_write() {
  g_writing.store(true);
  if (!g_interrupted.load()) return true;
  g_writing.store(false);
  return false;
}

void InterruptBlanking::end_write(std::size_t width_shown) {
  g_width_shown.store(width_shown);
  g_writing.store(false);
}

void InterruptBlanking::keep_interrupts_off_this_thread() {
#ifndef _WIN32
  const sigset_t set = interrupt_set();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

InterruptBlanking::HeldInterrupts::HeldInterrupts() {
#ifndef _WIN32
  const sigset_t set = interrupt_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
#endif
}

InterruptBlanking::HeldInterrupts::~HeldInterrupts() {
#ifndef _WIN32
  ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
#endif
}

}  // namespace quillstone
