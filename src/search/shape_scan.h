#pragma once

// The shape scan: where a block's text stops being plain lines. The vector twins test
// 512-byte spans for 0x00, 0x1A and LF bytes at once and look closer only where a span is
// not clean; the scalar one is the reference they are tested against.

#include <cstddef>

#include "search/text_bytes.h"

namespace quillstone {

/// What a shape scan learns about the text, which is taken to begin at a line start. The
/// scan stops at the first 0x00 or 0x1A byte or at the end of the first long line (of
/// the scan's `long_line` bytes or more before its LF), whichever comes first.
struct BlockShape {
  /// Offset of the first 0x00 or 0x1A byte, or the text's size when the scan met none.
  std::size_t first_special = 0;
  /// Offset of the start of the first long line, or the text's size when the scan met none.
  std::size_t long_line_start = 0;
  /// Offset just past the last LF before where the scan stopped, or 0 when there was none.
  std::size_t after_last_lf = 0;
};

/// SearchKernel::scan_shape, one byte at a time. Reads [text, text + size) only.
BlockShape scan_shape_scalar(const char* text, std::size_t size, std::size_t long_line);
/// SearchKernel::scan_shape with SSE2. Reads [text, text + size) only.
BlockShape scan_shape_sse2(const char* text, std::size_t size, std::size_t long_line);
/// SearchKernel::scan_shape with AVX2. Reads [text, text + size) only.
BlockShape scan_shape_avx2(const char* text, std::size_t size, std::size_t long_line);
/// SearchKernel::scan_shape with AVX-512. Reads [text, text + size) only.
BlockShape scan_shape_avx512(const char* text, std::size_t size, std::size_t long_line);

}  // namespace quillstone
