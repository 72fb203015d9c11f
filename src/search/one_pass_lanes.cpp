// The lanes of the one pass's vector confirmation: for the first 4 needles of each bucket
// the byte shuffles that gather the frame bytes each fills, and the words it must match.
#include <cstring>

#include "search/one_pass.h"

namespace quillstone {
namespace {

/// A shuffle index whose top bit is set gives 0.
constexpr std::uint8_t kPickNothing = 0x80;

/// Lays out `needle` in lane `lane` of `lanes`: the frame bytes its mask covers, in order,
/// picked into the lane's first word and then its second. Returns how many it fills.
std::size_t lay_out_needle(const BucketNeedle& needle, unsigned lane, BucketLanes& lanes) {
  unsigned char frame[kFrameBytes];
  unsigned char mask[kFrameBytes];
  std::memcpy(frame, needle.frame, kFrameBytes);
  std::memcpy(mask, needle.frame_mask, kFrameBytes);
  unsigned char words[2][8] = {};
  std::size_t filled = 0;
  for (std::size_t at = 0; at < kFrameBytes; ++at) {
    if (mask[at] == 0) continue;
    const std::size_t word = filled / 8;
    const std::size_t byte = filled % 8;
    lanes.pick[word][8 * lane + byte] = static_cast<std::uint8_t>(at);
    words[word][byte] = frame[at];
    ++filled;
  }
  std::memcpy(&lanes.word[0][lane], words[0], 8);
  std::memcpy(&lanes.word[1][lane], words[1], 8);
  return filled;
}

}  // namespace

void lay_out_lanes(MultiSearch& search) {
  search.one_word = true;
  search.partial = 0;
  for (unsigned b = 0; b < kBucketCount; ++b) {
    BucketLanes& lanes = search.bucket_lanes[b];
    lanes = BucketLanes{};
    std::memset(lanes.pick, kPickNothing, sizeof lanes.pick);
    search.partial_lanes[b] = 0;
    for (std::uint32_t& slot : search.lane_slot[b]) slot = MultiSearch::kNoLaneSlot;
    if ((search.verified >> b & 1) == 0) continue;
    const std::uint32_t first = search.bucket_begin[b];
    const std::uint32_t end = search.bucket_begin[b + 1];
    for (unsigned lane = 0; lane < kLanes && first + lane < end; ++lane) {
      const BucketNeedle& needle = search.needles[first + lane];
      const std::size_t filled = lay_out_needle(needle, lane, lanes);
      if ((search.one_by_one >> b & 1) == 0 && filled > 8) search.one_word = false;
      if (needle.frame_holds_all) {
        search.lane_slot[b][lane] = needle.slot;
        lanes.counter_byte[lane] = std::uint64_t{0xFF} << (8 * b);
      } else {
        search.partial |= static_cast<std::uint8_t>(1u << b);
        search.partial_lanes[b] |= static_cast<std::uint8_t>(1u << lane);
      }
    }
  }
}

}  // namespace quillstone
