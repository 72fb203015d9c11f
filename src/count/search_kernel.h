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

// ------------------------------------------------------------ the multi-string scan
//
// Every needle (comparison string or marker) of a run is searched in one pass: a filter
// tests a window of up to kWindowLength bytes of each needle at every position, with
// nibble tables that give one byte of 8 bucket bits per position; the positions with a
// bit of a bucket that needs confirming go into a candidate list per tile, and a second
// loop confirms each needle of the candidate's buckets with two 8-byte words.

/// Bytes of each needle that the filter tests at every position: its window.
inline constexpr std::size_t kWindowLength = 3;
inline constexpr std::size_t kBucketCount = 8;
/// Most window positions one tile scan takes.
inline constexpr std::size_t kMaxTile = 8192;
/// Bytes a tile scan may load (never count) before its text and past text + size.
inline constexpr std::size_t kTileSlack = 64;
/// Lists of match positions that a tile scan can fill: the run's and the marker's.
inline constexpr std::size_t kPositionLists = 2;

/// A needle given to prepare_multi_search.
struct MultiNeedle {
  std::string_view bytes;  ///< not empty; must outlive the search
  std::uint32_t slot;      ///< which counter its matches add to
  std::int32_t list;       ///< which position list gets its match offsets, or -1
};

/// One needle as the confirmation sees it at a candidate position p (where its window
/// starts): its bytes within the 16-byte frame [p - 8, p + 8), and where it lies.
struct BucketNeedle {
  std::uint64_t frame[2] = {};       ///< the needle's bytes in the frame, as they lie in memory
  std::uint64_t frame_mask[2] = {};  ///< the frame bytes the needle fills
  std::uint32_t offset = 0;          ///< of the window in the needle
  std::uint32_t length = 0;
  std::uint32_t slot = 0;
  std::int32_t list = -1;
  bool frame_holds_all = true;  ///< else a frame match is checked over the whole needle
  const char* bytes = nullptr;
};

/// A set of needles prepared for the tile scans.
struct MultiSearch {
  /// Bucket bits of each low and each high nibble, per window byte: a position passes
  /// for bucket b when bit b is set in all six entries its window bytes pick.
  alignas(16) std::uint8_t low[kWindowLength][16] = {};
  alignas(16) std::uint8_t high[kWindowLength][16] = {};
  std::uint8_t verified = 0;  ///< buckets whose candidates are confirmed needle by needle
  /// Buckets of one needle no longer than its window, which is then the whole needle:
  /// the bits alone are exact, so each bit is a match and nothing is confirmed.
  std::uint8_t exact = 0;
  std::uint32_t exact_slot[kBucketCount] = {};
  std::uint32_t exact_length[kBucketCount] = {};
  /// needles[bucket_begin[b], bucket_begin[b + 1]) are the needles of bucket b.
  std::uint32_t bucket_begin[kBucketCount + 1] = {};
  std::vector<BucketNeedle> needles;
  std::size_t longest = 0;  ///< the longest needle's length

  // The same needles for confirming up to 4 of a bucket at once: the frames and masks of
  // its needles 0 to 3, two words each, and for each counter lane the slot it adds to
  // (lanes hold needles 0, 2, 1, 3) or kNoLaneSlot.
  static constexpr std::uint32_t kNoLaneSlot = ~std::uint32_t{0};
  std::uint64_t bucket_frame[kBucketCount][8] = {};
  std::uint64_t bucket_mask[kBucketCount][8] = {};
  std::uint32_t lane_slot[kBucketCount][4] = {};
  /// Buckets confirmed only needle by needle: over 4 needles, or one the frame cannot hold.
  std::uint8_t one_by_one = 0;
  std::uint8_t listed = 0;  ///< buckets with a needle that has a position list
};

/// What tile scans add to: a counter per slot, and the position lists with how many
/// entries each holds (each list needs room for one entry per position scanned).
struct TileOutput {
  std::uint64_t* counts = nullptr;
  std::uint32_t* lists[kPositionLists] = {};
  std::size_t stored[kPositionLists] = {};
};

/// Working storage of the tile scans, reused from tile to tile.
struct TileScratch {
  std::uint8_t bits[kMaxTile + 64];
  std::uint32_t candidates[kMaxTile + 64];
};

/// Chooses each needle's window by how rarely it occurs in `sample`, and merges needles
/// into the 8 buckets so that the fewest sample positions pass falsely.
MultiSearch prepare_multi_search(const std::vector<MultiNeedle>& needles, std::string_view sample);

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
  /// Counts the matches of every needle of `search` that lie wholly inside
  /// [text, text + size) and whose window starts in [begin, end) (end - begin <=
  /// kMaxTile); a needle with a list stores each match's offset there, in ascending
  /// order. The bytes kTileSlack before text and after text + size must be readable.
  /// Null where the CPU lacks a byte shuffle (the SSE2 kernel): needles are then searched
  /// one by one.
  void (*scan_tile)(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                    const MultiSearch& search, TileScratch& scratch, TileOutput& output);
  /// Fewest needles (distinct comparison strings and the marker) searched with scan_tile:
  /// below it, searching each needle alone with find_matches is faster.
  std::size_t one_pass_from;
};

// --------------------------------------------------- byte searches of the exact path
//
// The record path's searches, written here rather than taken from the C runtime: MinGW
// links msvcrt, whose memchr and memcmp go a byte at a time.

/// The first `byte` in [text, text + size), or null.
const char* find_byte(const char* text, std::size_t size, char byte);
/// Whether the `length` bytes at a and b are equal.
bool same_bytes(const char* a, const char* b, std::size_t length);
/// Offset of the first match of `needle` in `text` at or after `from`, or npos; an empty
/// needle matches at `from` itself.
std::size_t find_bytes(std::string_view text, std::string_view needle, std::size_t from = 0);

/// The fastest kernel this CPU runs.
const SearchKernel& best_kernel();

/// Every kernel this CPU can run, the plain scalar one first, each with scan_tile also in a
/// variant that uses it for any number of needles; for tests and benchmarks.
std::vector<const SearchKernel*> runnable_kernels();

/// Chooses the two rare positions of `needle`, by how often each byte occurs in `sample`.
NeedleSearch prepare_needle(std::string_view needle, std::string_view sample);

}  // namespace quillstone
