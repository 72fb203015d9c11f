/*
 * Subtracts from whole-line totals the matches that span a point where a long line is cut into
 * records. The constructor lists each inner position of each string by the two bytes around it;
 * take_away looks up the two bytes around each cut and compares in full just the strings that
 * could straddle it there.
 */
#include "count/cut_crossings.h"

#include <algorithm>

#include "count/record.h"
#include "search/words.h"

namespace quillstone {

CutCrossings::CutCrossings(const std::vector<std::string>& strings)
    : strings_(&strings), usable_(true) {
  for (std::size_t k = 0; k < strings.size(); ++k) {
    const std::string& bytes = strings[k];
    if (bytes.size() > kMaxRecordLength) usable_ = false;
    // Both sides of a split need a byte: abc gives a|bc and ab|c, empty and one-byte strings none.
    for (std::size_t before = 1; before < bytes.size(); ++before) {
      const std::uint16_t pair = pair_at(bytes.data() + before);
      splits_.push_back({pair, static_cast<std::uint32_t>(before), static_cast<std::uint32_t>(k)});
      split_pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
  }
  std::stable_sort(splits_.begin(), splits_.end(), [](const Split& a, const Split& b) {
    return bucket_of(a.pair) < bucket_of(b.pair);
  });
  std::size_t at = 0;
  // Runs one past the last bucket, so that the last one has an end too.
  for (std::size_t bucket = 0; bucket <= kBuckets; ++bucket) {
    while (at < splits_.size() && bucket_of(splits_[at].pair) < bucket) ++at;
    bucket_begin_[bucket] = static_cast<std::uint32_t>(at);
  }
}

std::uint16_t CutCrossings::pair_at(const char* around) {
  // Unsigned, as a signed low byte above 0x7F would overwrite the high one; ab gives 0x6261.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(around[-1]) |
                                    static_cast<unsigned char>(around[0]) << 8);
}

std::size_t CutCrossings::bucket_of(std::uint16_t pair) {
  // For 0x6261: 0x61 ^ 0x4A, bucket 0x2B.
  return static_cast<std::size_t>((pair ^ (pair >> 8) * 0x35u) & (kBuckets - 1));
}

void CutCrossings::take_away(const char* line, std::size_t kept, std::int64_t* occurrences) const {
  // A cut at `kept` itself has the line end after it, which no string holds.
  for (std::size_t cut = kMaxRecordLength; cut < kept; cut += kMaxRecordLength) {
    const std::uint16_t pair = pair_at(line + cut);
    if ((split_pairs_[pair / 64] >> (pair % 64) & 1) == 0) continue;
    const std::size_t bucket = bucket_of(pair);
    for (std::uint32_t i = bucket_begin_[bucket]; i < bucket_begin_[bucket + 1]; ++i) {
      const Split& split = splits_[i];
      if (split.pair != pair) continue;
      const std::string& bytes = (*strings_)[split.string];
      // The cut is a record's length into the line, no string longer: the start is in it.
      const std::size_t start = cut - split.before;
      // The bound is tested first, keeping the compare within the kept text.
      if (start + bytes.size() <= kept && equal_bytes(line + start, bytes.data(), bytes.size()))
        --occurrences[split.string];
    }
  }
}

}  // namespace quillstone
