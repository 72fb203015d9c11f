#include "cli/progress_line.h"

#include <cstdio>
#include <new>
#include <system_error>

namespace quillstone {
namespace {

// A count shorter than this shows nothing; after it, the line is redrawn this often.
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string size_text(double bytes) {
  char text[32];
  if (bytes >= 1024.0 * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024 * 1024));
  } else {
    std::snprintf(text, sizeof text, "%.0f MiB", bytes / (1024.0 * 1024));
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(TextStream& err, const ReadProgress& read, std::int64_t total)
    : err_(err), read_(read), total_(total) {
  try {
    drawer_ = std::thread(&ProgressLine::keep_drawing, this);
  } catch (const std::system_error&) {
    // No thread to be had: the count goes on without a progress line.
  } catch (const std::bad_alloc&) {
    // Nor memory for one.
  }
}

ProgressLine::~ProgressLine() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (drawer_.joinable()) drawer_.join();
  // An interrupt that comes now waits for the blank; one handled on this thread while it
  // was written would wait for it for ever.
  const InterruptBlanking::HeldInterrupts held;
  if (shown_width_ != 0 && interrupts_.begin_write()) {
    try {
      err_.write("\r");
      err_.write(std::string(shown_width_, ' '));
      err_.write("\r");
    } catch (const std::bad_alloc&) {
      // Not blanked out: the console keeps the last line, the row still comes after it.
    }
    err_.flush();
    interrupts_.end_write(0);
  }
}

std::string ProgressLine::text(std::uint64_t read, std::int64_t total, double seconds) {
  const double speed = seconds > 0 ? static_cast<double>(read) / seconds : 0;
  std::string line;
  if (total > 0) {
    const std::uint64_t whole = static_cast<std::uint64_t>(total);
    // Ranges read a few bytes twice where they meet, so the count may pass the size.
    const std::uint64_t shown = read < whole ? read : whole;
    char share[8];
    std::snprintf(share, sizeof share, "%3d%%", static_cast<int>(shown * 100 / whole));
    line += share;
    line += "  ";
    line += size_text(static_cast<double>(shown));
    line += " / ";
    line += size_text(static_cast<double>(whole));
  } else {
    line += size_text(static_cast<double>(read));
  }
  line += "  ";
  line += size_text(speed);
  line += "/s";
  return line;
}

void ProgressLine::keep_drawing() {
  InterruptBlanking::keep_interrupts_off_this_thread();
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, kQuietStart, [this] { return stopping_; })) return;
  do {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    std::string line;
    try {
      line = text(read_.load(std::memory_order_relaxed), total_, elapsed.count());
      // Pad over what a longer earlier line left on the console.
      const std::size_t width = line.size();
      if (width < shown_width_) line.append(shown_width_ - width, ' ');
    } catch (const std::bad_alloc&) {
      continue;  // no line this time; the count does not depend on it
    }
    if (!interrupts_.begin_write()) return;  // the line is being blanked for good
    try {
      err_.write("\r");
      err_.write(line);
      shown_width_ = line.size();
    } catch (const std::bad_alloc&) {
      // The line shown stays as wide as it was.
    }
    err_.flush();
    interrupts_.end_write(shown_width_);
  } while (!wake_.wait_for(lock, kRedrawEvery, [this] { return stopping_; }));
}

}  // namespace quillstone
