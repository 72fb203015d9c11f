/*
 * Walks the text byte by byte, from its start or from where a vector scan left off, with
 * after_last_lf carrying the open line's start.
 */
#include "search/shape_scan.h"

#include "search/shape_spans.h"
#include "search/text_bytes.h"

namespace quillstone {

BlockShape finish_shape_scalar(const char* text, std::size_t from, std::size_t size,
                               std::size_t long_line, BlockShape shape) {
  shape.first_special = size;
  shape.long_line_start = size;
  for (std::size_t i = from; i < size; ++i) {
    const char byte = text[i];
    if (byte == '\0' || byte == kEndOfFileMark) {
      shape.first_special = i;
      return shape;
    }
    if (byte == '\n') {
      // The LF is not counted: from 100 to an LF at 1124 is 1024 bytes.
      if (i - shape.after_last_lf >= long_line) {
        shape.long_line_start = shape.after_last_lf;
        return shape;
      }
      shape.after_last_lf = i + 1;
    }
  }
  // An unended last line is not reported as long.
  return shape;
}

BlockShape scan_shape_scalar(const char* text, std::size_t size, std::size_t long_line) {
  return finish_shape_scalar(text, 0, size, long_line, BlockShape{});
}

}  // namespace quillstone
