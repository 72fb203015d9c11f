#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillstone {

/// A needle prepared for the block scans: its bytes and two of its positions whose bytes
/// are rare in the input, tested first at many positions at once. For a 1-byte needle
/// both positions are 0.
struct NeedleSearch {
  std::string_view bytes;
  std::size_t rare_first = 0;
  std::size_t rare_second = 0;
  /// The first 8 bytes (or fewer) as a word as it lies in memory, and the mask of the
  /// bytes they fill; for needles over 8 bytes, the last 8 bytes too. They confirm a
  /// candidate with one or two loads.
  std::uint64_t head = 0;
  std::uint64_t head_mask = 0;
  std::uint64_t tail = 0;
};

/// What a block scan learns about the shape of the text, which is taken to begin at a
/// line start. The scan stops at the first 0x00 or 0x1A byte or at the end of the first
/// long line (one with 1024 or more bytes before its LF), whichever comes first.
struct BlockShape {
  /// Offset of the first 0x00 or 0x1A byte, or the text's size when the scan met none.
  std::size_t first_special = 0;
  /// Offset of the start of the first long line, or the text's size when the scan met none.
  std::size_t long_line_start = 0;
  /// Offset just past the last LF before where the scan stopped, or 0 when there was none.
  std::size_t after_last_lf = 0;
};

/// One implementation of the scans. All of them give identical results; they differ
/// only in the instructions they use.
struct SearchKernel {
  const char* name;
  /// Counts the matches of `needle` that lie wholly inside [text, text + size),
  /// overlapping ones included; when `positions` is not null, stores each match's
  /// offset there in ascending order (room for `size` entries is enough). The scan may
  /// load, but never counts, bytes up to text + readable (readable >= size), which
  /// spares it a slow tail when the caller's buffer goes on.
  std::size_t (*find_matches)(const char* text, std::size_t size, std::size_t readable,
                              const NeedleSearch& needle, std::uint32_t* positions);
  /// Finds the first special byte or long line, and the last LF before it.
  BlockShape (*scan_shape)(const char* text, std::size_t size);
};

/// The fastest kernel this CPU runs.
const SearchKernel& best_kernel();

/// Every kernel this CPU can run, the plain scalar one first; for tests and benchmarks.
std::vector<const SearchKernel*> runnable_kernels();

/// Chooses the two rare positions of `needle`, by how often each byte occurs in `sample`.
NeedleSearch prepare_needle(std::string_view needle, std::string_view sample);

}  // namespace quillstone
