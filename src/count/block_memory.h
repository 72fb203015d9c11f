#pragma once

#include <cstddef>
#include <cstdint>

#include "count/count_request.h"
#include "search/one_pass.h"

namespace quillstone {

/// The page size memory is laid out by: reads land at a page start, and each thread's
/// memory begins on a page of its own.
inline constexpr std::size_t kPage = 4096;

/// Room in the block buffer before the read area, which the carried tail (one record at
/// most) is moved into; the rest of it lies before any text for the scans to load.
inline constexpr std::size_t kCarryRoom = 2 * kPage;

/// Bytes the block buffer has past the end of any text in it; the scans may load (never
/// count) them.
inline constexpr std::size_t kReadSlack = 2 * kPage;

/// Text that every needle is searched over before the next, where the one pass is not
/// taken: a tile stays in the L1 cache for all of them, where a whole block would be
/// fetched from L2 once per needle.
inline constexpr std::size_t kTileSize = 16 * 1024;

/// The memory a block counter works in, besides its searches: laid out by lay_out in
/// bytes that its caller owns, so that a thread counting range after range allocates
/// nothing of its own. On all cores, each thread's first allocation mapped an arena of its
/// own, and the pages of each range's scratch were faulted in anew: the threads' first
/// blocks of a 256 MiB log on 15 CPUs waited 0.1 to 6 ms for it.
struct BlockMemory {
  char* block = nullptr;  ///< the block buffer, buffer_size(block_size) bytes
  TileScratch* scratch = nullptr;
  /// A record of the exact path, with room for the one pass's loads around it.
  char* record_area = nullptr;
  std::uint32_t* run_positions = nullptr;     ///< with -c: matches of string 1
  std::uint32_t* marker_positions = nullptr;  ///< with values: matches of the marker in a tile

  /// The bytes of the memory of a counter for `request` with `block_size`.
  static std::size_t size(std::size_t block_size, const CountRequest& request);
  /// The memory of a counter for `request` with `block_size`, in size() bytes at `bytes`,
  /// which need be aligned to nothing. Its bytes are left uninitialised.
  static BlockMemory lay_out(char* bytes, std::size_t block_size, const CountRequest& request);
  /// The bytes of the block buffer of a counter with `block_size`.
  static std::size_t buffer_size(std::size_t block_size);
  /// Entries of each position list: one per byte of the longest text a block holds, its
  /// carried tail and a full read.
  static std::size_t position_entries(std::size_t block_size);
  /// Entries of the marker's list: one per byte of the longest tile (kTileSize, or the one
  /// pass's kMaxTile), as the values are entered tile by tile. A list for the whole block
  /// took 1 MB of each thread's address space.
  static std::size_t marker_entries(std::size_t block_size);

  /// Where each read lands in the block buffer: the first page start at least kCarryRoom
  /// bytes into it. An aligned destination keeps every read cheap; an unaligned one costs
  /// the kernel several times more system time per read.
  char* read_area() const;
};

}  // namespace quillstone
