#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "cli/interrupt_blanking.h"
#include "count/read_progress.h"
#include "report/text_stream.h"

namespace quillstone {

/// A line on the console that shows how far a long count has got: the share of the file
/// read (or the bytes, when the size is unknown) and the speed, redrawn a few times a
/// second from the first second on. It is erased when the count ends, so the console is
/// left as if it had never been there, and likewise when an interrupt (Ctrl+C) ends the
/// run before that.
///
/// While it lives, nothing else may write to `err`.
class ProgressLine {
 public:
  /// `total` is the input's size, or -1 when it is not known.
  ProgressLine(TextStream& err, const ReadProgress& read, std::int64_t total);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  /// Stops the drawing and erases the line.
  ~ProgressLine();

  /// The text shown for `read` bytes of `total` (-1: unknown) after `seconds`.
  static std::string text(std::uint64_t read, std::int64_t total, double seconds);

 private:
  void keep_drawing();

  TextStream& err_;
  const ReadProgress& read_;
  const std::int64_t total_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::size_t shown_width_ = 0;   ///< bytes of the line on the console now; 0: none
  InterruptBlanking interrupts_;  ///< before the drawer, which it guards

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread drawer_;
};

}  // namespace quillstone
