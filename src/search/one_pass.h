#pragma once

// The one pass: every comparison string of a run counted in one scan of the text (the
// marker, and string 1 where -c wants its positions, are searched alone beside it). README.md
// in this folder walks an example through it; in short, a filter tests a window of each needle
// (3 bytes, or the low nibbles of 6, or over a small alphabet of 12) at every position with
// nibble tables that give one byte of 8 bucket bits per position, the positions with a bit of
// a bucket that needs confirming go into a candidate list per tile, and a second loop confirms
// the needles of each candidate's buckets against the 16-byte frame around it.
//
// The plan (one_pass_plan.cpp) chooses the windows and the buckets; the scans use them:
// one_pass_scan.cpp one position at a time, one_pass_filter.h the vector filter (for AVX2
// and AVX-512), one_pass_scan_avx2.cpp the vector confirmation both widths use.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillstone {

/// What the filter's table lookups at every position read, each a nibble of one byte of
/// the window. Over most text, both nibbles of 3 bytes; over text whose common bytes differ
/// in their low nibbles (a small alphabet, or digits and their separators), the low nibbles
/// of 6 bytes, which tell 4 bytes more of each needle from the text (a needle shorter than
/// that passes any byte past its end); and where even those windows stand nearly
/// everywhere (two letters, a few kana), the low nibbles of 12 bytes, 6 lookups more at
/// each position against a tenth of the candidates or fewer.
enum class Lookups : std::uint8_t { kBothNibbles, kLowNibbles, kLongLowNibbles };

/// The most table lookups a position takes, and how many each kind takes.
inline constexpr std::size_t kMaxLookups = 12;
inline constexpr std::size_t kLookups = 6;
constexpr std::size_t lookup_count(Lookups kind) {
  return kind == Lookups::kLongLowNibbles ? kMaxLookups : kLookups;
}
/// Bytes of each needle that the filter tests at every position, its window: kWindowLength
/// with both nibbles, kLowNibbleWindowLength and kLongWindowLength with low nibbles only.
inline constexpr std::size_t kWindowLength = 3;
inline constexpr std::size_t kLowNibbleWindowLength = kLookups;
inline constexpr std::size_t kLongWindowLength = kMaxLookups;
constexpr std::size_t window_length(Lookups kind) {
  switch (kind) {
    case Lookups::kBothNibbles:
      return kWindowLength;
    case Lookups::kLowNibbles:
      return kLowNibbleWindowLength;
    case Lookups::kLongLowNibbles:
      break;
  }
  return kLongWindowLength;
}
/// Bytes of the window before the candidate position: a long window starts 4 bytes before
/// it, so that a needle of 12 to 16 bytes lies wholly inside the frame around it (below).
inline constexpr std::size_t kLongWindowLead = 4;
constexpr std::size_t window_lead(Lookups kind) {
  return kind == Lookups::kLongLowNibbles ? kLongWindowLead : 0;
}

/// The byte that lookup j reads, from the candidate position, and the shift that brings
/// its nibble down.
constexpr std::ptrdiff_t lookup_byte(Lookups kind, std::size_t j) {
  const std::size_t byte = kind == Lookups::kBothNibbles ? j / 2 : j;
  return static_cast<std::ptrdiff_t>(byte) - static_cast<std::ptrdiff_t>(window_lead(kind));
}
constexpr unsigned lookup_shift(Lookups kind, std::size_t j) {
  return kind == Lookups::kBothNibbles ? static_cast<unsigned>(j & 1) * 4 : 0;
}
inline constexpr std::size_t kBucketCount = 8;
/// Most window positions one tile scan takes.
inline constexpr std::size_t kMaxTile = 8192;

/// The frame is the 16 bytes [p - kFrameHalf, p + kFrameHalf) around a candidate p (where
/// a window starts): two 8-byte words, or one 16-byte load, that hold every needle of up
/// to 16 bytes whose window lies inside it at the right offset.
inline constexpr std::size_t kFrameHalf = 8;
inline constexpr std::size_t kFrameBytes = 2 * kFrameHalf;

/// Bytes a tile scan may load (never count) before its text and past text + size: the
/// frame's half before a candidate, and the AVX2 filter's last step, which starts at the
/// tile's last position and loads 32 bytes at 32 + kLongWindowLength - kLongWindowLead - 1
/// past it.
inline constexpr std::size_t kTileSlack = 64 + kLongWindowLength - kLongWindowLead - 1;
static_assert(kFrameHalf <= kTileSlack, "a frame at the text's first byte must be readable");
static_assert(kLongWindowLead <= kFrameHalf, "the long window's lead lies in the frame's slack");

/// Entries of the tile scratch past kMaxTile that a scan may write: the AVX2 filter stores
/// its bucket bits 32 at a time from 64-position steps, up to 63 bytes past a tile's last
/// position, and writes kBranchFreeCandidates (one_pass_confirm.h) candidate entries
/// without a branch after each step.
inline constexpr std::size_t kScratchSlack = 64;

/// The AVX2 confirmation compares 4 needles of a bucket at once, needle n in the 64-bit
/// lane n of a register, each as one word of the frame's bytes it fills, or two where it
/// fills more than 8 of them.
inline constexpr std::size_t kLanes = 4;

/// A needle given to prepare_multi_search.
struct MultiNeedle {
  std::string_view bytes;  ///< not empty; must outlive the search
  std::uint32_t slot;      ///< which counter its matches add to
};

/// One needle as the confirmation sees it at a candidate position p (where its window
/// starts): its bytes within the frame, and where it lies.
struct BucketNeedle {
  std::uint64_t frame[2] = {};       ///< the needle's bytes in the frame, as they lie in memory
  std::uint64_t frame_mask[2] = {};  ///< the frame bytes the needle fills
  std::uint32_t offset = 0;          ///< of the window in the needle
  std::uint32_t length = 0;
  std::uint32_t slot = 0;
  bool frame_holds_all = true;  ///< else a frame match is checked over the whole needle
  const char* bytes = nullptr;
};

/// What the AVX2 confirmation reads of one bucket at a candidate, in one place, so that
/// a shift of the bucket's number finds all of it. The frame's 16 bytes stand in both
/// halves of a register; a byte shuffle (`pick`) gathers into lane n the frame bytes that
/// needle n fills, its first 8 in the first word and the rest in the second, and the
/// lane is compared with the needle's bytes (`word`). Where a needle fills fewer, the
/// pick's top bit makes the shuffle give 0, as its word holds there, so that a lane
/// without a needle always matches; it has no counter byte. The counter byte of the
/// bucket in a lane of the tally is all bits where the lane counts, else 0.
struct BucketLanes {
  std::uint8_t pick[2][kLanes * 8];
  std::uint64_t word[2][kLanes];
  std::uint64_t counter_byte[kLanes];
  std::uint64_t unused[3 * kLanes];  ///< to 256 bytes
};
static_assert(sizeof(BucketLanes) == 256, "a bucket's lanes are found by a shift");

/// A set of needles prepared for the tile scans.
struct MultiSearch {
  /// Bucket bits of each nibble, per lookup (see lookup_byte; the long windows' lookups 6
  /// to 11 are in more_table): a position passes for bucket b when bit b is set in every
  /// entry its window's nibbles pick.
  alignas(16) std::uint8_t table[kLookups][16] = {};
  Lookups lookups = Lookups::kBothNibbles;
  std::uint8_t verified = 0;  ///< buckets whose candidates are confirmed needle by needle
  /// Buckets of one needle no longer than its window, which is then the whole needle:
  /// the bits alone are exact, so each bit is a match and nothing is confirmed.
  std::uint8_t exact = 0;
  std::uint32_t exact_slot[kBucketCount] = {};
  std::uint32_t exact_length[kBucketCount] = {};
  /// needles[bucket_begin[b], bucket_begin[b + 1]) are the needles of bucket b.
  std::uint32_t bucket_begin[kBucketCount + 1] = {};
  std::vector<BucketNeedle> needles;

  // The same needles for confirming up to kLanes of a bucket at once (BucketLanes, laid
  // out by lay_out_lanes), and for each counter lane the slot it adds to or kNoLaneSlot.
  static constexpr std::uint32_t kNoLaneSlot = ~std::uint32_t{0};
  alignas(32) BucketLanes bucket_lanes[kBucketCount] = {};
  std::uint32_t lane_slot[kBucketCount][kLanes] = {};
  /// Whether each needle that a bucket confirms in its lanes fills at most 8 frame bytes:
  /// then the second words are never compared.
  bool one_word = false;
  /// Buckets confirmed only needle by needle: over 4 needles, or a needle longer than the
  /// frame whose window is common (kPartialPassesMost).
  std::uint8_t one_by_one = 0;
  /// Buckets of needles 0 to 3 of which some are longer than the frame holds, and those
  /// needles' lanes: a frame match of theirs is compared over the whole needle, and their
  /// lanes have no slot (kNoLaneSlot), so that only those comparisons count.
  std::uint8_t partial = 0;
  std::uint8_t partial_lanes[kBucketCount] = {};
  /// The long windows' lookups past kLookups, kept last: in one table with the others, the
  /// fields the confirmation reads lay past the short offsets of its instructions, and 20
  /// strings of a over a text of a took 1.20 times as long, in as many instructions.
  alignas(16) std::uint8_t more_table[kMaxLookups - kLookups][16] = {};

  /// The table of lookup j.
  const std::uint8_t* table_of(std::size_t j) const {
    return j < kLookups ? table[j] : more_table[j - kLookups];
  }
  std::uint8_t* table_of(std::size_t j) {
    return j < kLookups ? table[j] : more_table[j - kLookups];
  }
};

/// The bucket bits of the window around the candidate position `at` (lookup_byte), one
/// position at a time.
inline std::uint8_t window_bits(const MultiSearch& search, const char* at) {
  std::uint8_t bits = 0xFF;
  for (std::size_t j = 0; j < lookup_count(search.lookups); ++j) {
    const auto byte = static_cast<unsigned char>(at[lookup_byte(search.lookups, j)]);
    bits &= search.table_of(j)[(byte >> lookup_shift(search.lookups, j)) & 15];
  }
  return bits;
}

/// Working storage of the tile scans, reused from tile to tile.
struct TileScratch {
  std::uint8_t bits[kMaxTile + kScratchSlack];
  std::uint32_t candidates[kMaxTile + kScratchSlack];
  /// Candidates where the frame of a needle longer than it matched, for the AVX2 scan to
  /// compare whole after the others: the candidate's index in the top half, below it the
  /// lanes that matched, 4 bits a bucket.
  std::uint64_t frame_hits[kMaxTile + kScratchSlack];
  /// Whether the last tile filtered had candidates in fewer than 1 of
  /// kSparseCandidateSteps steps: the next one then branches past the candidate entries
  /// of a step without any, which a tile of frequent candidates would mispredict.
  bool sparse_candidates = false;
};

/// Chooses each needle's window by how rarely it occurs in `sample`, and merges needles
/// into the 8 buckets so that the fewest sample positions pass falsely.
MultiSearch prepare_multi_search(const std::vector<MultiNeedle>& needles, std::string_view sample);

/// Needles the search's filter asks to confirm per position of the sample's first 16 KiB:
/// what the one pass would spend past its filter on text like the sample.
double sample_confirmations_per_position(const MultiSearch& search, std::string_view sample);

/// Lays out the lanes of the buckets that `search.verified` confirms, from their first
/// kLanes needles: bucket_lanes, lane_slot, one_word, partial and partial_lanes.
void lay_out_lanes(MultiSearch& search);

/// SearchKernel::scan_tile, one position at a time.
/// Reads kTileSlack bytes before text through kTileSlack bytes past text + size.
void scan_tile_scalar(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, TileScratch& scratch, std::uint64_t* counts);
/// SearchKernel::scan_tile with AVX2.
/// Reads kTileSlack bytes before text through kTileSlack bytes past text + size.
void scan_tile_avx2(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                    const MultiSearch& search, TileScratch& scratch, std::uint64_t* counts);
/// SearchKernel::scan_tile with AVX-512 (BW): the filter 64 positions a step, the
/// confirmation the AVX2 scan's.
/// Reads kTileSlack bytes before text through kTileSlack bytes past text + size.
void scan_tile_avx512(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                      const MultiSearch& search, TileScratch& scratch, std::uint64_t* counts);
/// The AVX2 scan's confirmation of a tile whose filter has filled scratch.bits and the
/// first `count` scratch.candidates, with the exact buckets' bits counted in exact_bits.
void confirm_tile_avx2(const char* text, std::size_t size, std::size_t begin, std::size_t end,
                       const MultiSearch& search, TileScratch& scratch, std::size_t count,
                       const std::uint64_t* exact_bits, std::uint64_t* counts);

}  // namespace quillstone
