#pragma once

#include <cstddef>

#ifndef _WIN32
#include <csignal>
#endif

namespace quillstone {

/// While it lives, an interrupt of the run (SIGINT, SIGTERM, SIGHUP; on Windows the
/// console's Ctrl+C, Ctrl+Break and its closing) first blanks the progress line on
/// standard error, after the write of it under way if there is one, and lets no later
/// write of it start; then the run ends by that interrupt, as it would have without it.
/// A signal that was ignored when the run began stays ignored.
///
/// The line is written between begin_write and end_write only. At most one lives at a time.
class InterruptBlanking {
 public:
  InterruptBlanking();
  InterruptBlanking(const InterruptBlanking&) = delete;
  InterruptBlanking& operator=(const InterruptBlanking&) = delete;
  ~InterruptBlanking();

  /// Before a write of the line: false once an interrupt has come, and then nothing may
  /// be written. Where signals stop a thread to run their handler, only call it on a
  /// thread that has called keep_interrupts_off_this_thread or holds a HeldInterrupts, so
  /// that a handler never waits for a write that its own thread has broken off.
  bool begin_write();
  /// After the write: the line's width on the console now (0 once it is blanked).
  void end_write(std::size_t width_shown);

  /// For a thread that writes the line all its life.
  static void keep_interrupts_off_this_thread();

  /// Holds the interrupts back from the calling thread while it lives; one that came
  /// meanwhile is handled when it ends.
  class HeldInterrupts {
   public:
    HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;
    ~HeldInterrupts();

#ifndef _WIN32
   private:
    sigset_t saved_mask_;  ///< the thread's signal mask before
#endif
  };
};

}  // namespace quillstone
