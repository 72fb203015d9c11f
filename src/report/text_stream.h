#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/byte_sink.h"

namespace quillstone {

/// An output stream with the console's text-mode rule: every LF handed to it goes out
/// as CR LF, and nothing else is changed. The program applies the rule itself on a
/// binary stream so that every platform writes the same bytes.
///
/// Output is buffered; `flush` hands it to the sink, and so does the destructor. What the
/// sink knows it cannot fit is not handed over at all. Once the sink has failed, the
/// stream drops what follows: the bytes already lost have broken what it was writing,
/// and `all_written` tells the caller so.
class TextStream {
 public:
  /// `InChunks` hands the buffer over whenever it grows large; `Whole` only when asked,
  /// so that a row reaches the sink in one piece, which the sink can refuse whole.
  enum class Buffering { InChunks, Whole };

  explicit TextStream(ByteSink& sink, Buffering buffering = Buffering::InChunks)
      : sink_(sink), buffering_(buffering) {}
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  ~TextStream() { flush(); }

  void write(std::string_view text);
  void write_number(std::int64_t value);
  void flush();
  /// Whether every byte handed over so far, up to the latest flush, reached the sink.
  bool all_written() const { return all_written_; }

 private:
  static constexpr std::size_t kFlushThreshold = 64 * 1024;

  ByteSink& sink_;
  Buffering buffering_;
  std::string pending_;
  bool all_written_ = true;
};

}  // namespace quillstone
