// The one pass's plan: which window of each needle the filter tests, and which needles
// share each of the 8 buckets. It is made once per count, from a sample of the input's
// first bytes, in five steps: what the filter tests (wants_low_nibbles), the windows each
// needle may use (window_choices), how often each of them stands in the sample
// (WindowCounts), each needle's rarest window with the needles of one window grouped
// (group_by_window), and the groups merged into buckets by a cost model (merge_buckets);
// build_search then lays the buckets out for the scans. Where every needle is 12 bytes or
// longer and those windows are common, a plan of 12-byte windows is made as well, each
// needle's window chosen with its bucket (plan_long_buckets), and the sample's filter
// counts choose between the two (prepare_multi_search).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "search/one_pass.h"

namespace quillstone {
namespace {

/// Share of the sample's positions that hold each byte, and each low nibble.
struct ByteShares {
  std::array<double, 256> byte{};
  std::array<double, 16> low_nibble{};
};

/// A window shared by one or more needles, and the needles that have it.
struct WindowGroup {
  std::string window;  ///< the window's bytes, or the whole needle when it is shorter
  double passes = 0;   ///< share of sample positions where the window stands
  std::vector<std::size_t> members;
};

/// A bucket being formed: its groups and the nibble set of each lookup.
struct BucketPlan {
  std::vector<std::size_t> groups;
  std::size_t needles = 0;
  double true_passes = 0;
  std::uint16_t nibbles[kLookups] = {};
  bool exact = false;
};

/// Verifying a candidate costs about this many times a position's share of the filter.
constexpr double kConfirmCost = 1.0;
/// What an exact bucket costs per position: its bits are counted, never confirmed. A
/// 2-byte string standing often is cheaper counted than confirmed: against 0.02 this
/// gives it a bucket of its own where a log holds one (README.md in this folder).
constexpr double kExactCost = 0.005;
/// Buckets are not merged past this many needles while another merge is possible.
constexpr std::size_t kBucketNeedles = 4;

/// The lookups of a plan of 3-byte or 6-byte windows.
constexpr Lookups short_lookups(bool low_nibbles) {
  return low_nibbles ? Lookups::kLowNibbles : Lookups::kBothNibbles;
}

void add_window(BucketPlan& plan, std::string_view window, bool low_nibbles) {
  for (std::size_t j = 0; j < kLookups; ++j) {
    const auto i = static_cast<std::size_t>(lookup_byte(short_lookups(low_nibbles), j));
    if (i < window.size()) {
      const auto byte = static_cast<unsigned char>(window[i]);
      plan.nibbles[j] |= static_cast<std::uint16_t>(
          1u << ((byte >> lookup_shift(short_lookups(low_nibbles), j)) & 15));
    } else {
      plan.nibbles[j] = 0xFFFF;  // a short needle passes any byte here
    }
  }
}

/// The share of sample positions that pass the bucket's filter, taking its window bytes
/// as independent (never less than its own windows' true share), times what each costs:
/// a confirmation a needle, or with lanes_at_once one for up to kLanes needles, which the
/// lanes confirm at once (prepare_short_windows says where).
double plan_cost(const BucketPlan& plan, const ByteShares& shares, bool low_nibbles,
                 bool lanes_at_once) {
  if (plan.exact) return kExactCost;
  double passes = 1;
  for (std::size_t i = 0; i < window_length(short_lookups(low_nibbles)); ++i) {
    const unsigned low_set = plan.nibbles[low_nibbles ? i : 2 * i];
    const unsigned high_set = low_nibbles ? 0xFFFF : plan.nibbles[2 * i + 1];
    // Only the bytes both nibble sets let through, in ascending order: the greedy merge
    // asks for this some 10^5 times at 20 needles, and a loop over all 256 bytes made
    // the preparation take 9 ms, longer than a range's count on all cores.
    double share = 0;
    if (high_set == 0xFFFF) {
      for (unsigned low = 0; low < 16; ++low) {
        if (low_set >> low & 1) share += shares.low_nibble[low];
      }
    } else {
      for (unsigned high = 0; high < 16; ++high) {
        if ((high_set >> high & 1) == 0) continue;
        for (unsigned low = 0; low < 16; ++low) {
          if (low_set >> low & 1) share += shares.byte[high * 16 + low];
        }
      }
    }
    passes *= share;
  }
  const double confirmations =
      lanes_at_once && plan.needles <= kLanes ? 1.0 : static_cast<double>(plan.needles);
  return std::max(passes, plan.true_passes) * kConfirmCost * confirmations;
}

/// Adds `from`'s needles, true passes and nibble sets to `into`; not its groups.
void add_filter(BucketPlan& into, const BucketPlan& from) {
  into.needles += from.needles;
  into.true_passes += from.true_passes;
  for (std::size_t j = 0; j < kLookups; ++j) into.nibbles[j] |= from.nibbles[j];
}

ByteShares byte_shares(std::string_view sample) {
  ByteShares shares;
  for (const char c : sample) shares.byte[static_cast<unsigned char>(c)] += 1;
  for (std::size_t b = 0; b < 256; ++b) {
    double& share = shares.byte[b];
    share = sample.empty() ? 1.0 / 256 : share / static_cast<double>(sample.size());
    shares.low_nibble[b & 15] += share;
  }
  return shares;
}

/// The share of sample positions above which bytes that share a low nibble make the
/// low-nibble lookups lose to both nibbles of 3 bytes.
constexpr double kLowNibbleAliasing = 0.01;

/// Whether the filter may test the low nibbles of 6 bytes: nearly all of the sample is
/// bytes whose low nibble no other common byte has (text of a few letters, where every
/// 3-byte window is common; digits and their separators), and no needle has a byte whose
/// low nibble a common byte of the sample shares. Over two letters with 20 strings of 24
/// to 40, the 3-byte windows let a quarter of the positions through to buckets of 8 and
/// 12 strings. (Over a text of a, the q of a x 15 + q would pass as a.) A needle shorter
/// than the window passes any byte past its end; the plan then also weighs the 3-byte
/// windows, whose short needles may be exact (prepare_short_windows).
bool wants_low_nibbles(const std::vector<MultiNeedle>& needles, const ByteShares& shares) {
  for (const MultiNeedle& needle : needles) {
    for (const char c : needle.bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (shares.low_nibble[byte & 15] - shares.byte[byte] >= kLowNibbleAliasing) return false;
    }
  }
  // The share of positions whose byte is not the commonest of its low nibble.
  std::array<double, 16> commonest{};
  for (std::size_t b = 0; b < 256; ++b)
    commonest[b & 15] = std::max(commonest[b & 15], shares.byte[b]);
  double aliased = 0;
  for (std::size_t low = 0; low < 16; ++low) aliased += shares.low_nibble[low] - commonest[low];
  return aliased < kLowNibbleAliasing;
}

/// The windows a needle may use, by their offsets in it: [first, last] those the frame
/// serves best, and [0, any_last] all of them.
struct Choice {
  std::size_t first;
  std::size_t last;
  std::size_t any_last;
};

/// A window outside the frame's best offsets is taken only when it stands this many times
/// less often: a needle of up to 16 bytes no longer lies in the frame around it, so its
/// bucket is confirmed needle by needle; a longer needle has less of itself in the frame.
constexpr std::uint64_t kOffFramePenalty = 4;

/// How far past kFrameHalf a needle longer than the frame may have its best windows (at
/// most 65 of them; set by hand, not measured): further on, only when rarer by
/// kOffFramePenalty.
constexpr std::size_t kLongNeedleOffsets = 64;

/// The windows each needle may use: its whole self when shorter than a window; else any
/// of its windows, best those that keep a needle of up to kFrameBytes inside the frame
/// around the window, or a longer needle's frame inside the needle (at most
/// kLongNeedleOffsets + 1 of them).
/// The others matter where every window the frame serves well is common: in 20 needles
/// a x 15 followed by one other byte, over a text of a, only the last window tells them
/// from the text.
std::vector<Choice> window_choices(const std::vector<MultiNeedle>& needles, std::size_t width) {
  std::vector<Choice> choices;
  for (const MultiNeedle& needle : needles) {
    const std::size_t length = needle.bytes.size();
    Choice choice{0, 0, 0};
    if (length > kFrameBytes) {
      choice = {kFrameHalf,
                std::min(length - std::max(kFrameHalf, width), kFrameHalf + kLongNeedleOffsets),
                length - width};
    } else if (length >= width) {
      choice = {length > kFrameHalf ? length - kFrameHalf : 0,
                std::min<std::size_t>(kFrameHalf, length - width), length - width};
    }
    choices.push_back(choice);
  }
  return choices;
}

/// How often each window that some needle may use stands in the sample.
///
/// Windows of 1 byte are counted in a table; one of 2 or 3 bytes is looked up only where
/// its first two bytes begin some needle's window, which few sample positions do. (A
/// binary search at every position and width took 2 ms; tables of every pair would stay
/// resident in each range's thread.) Windows of 6 low nibbles, which every needle fills
/// when the filter tests them, are looked up where their first 4 nibbles begin one.
class WindowCounts {
 public:
  WindowCounts(const std::vector<MultiNeedle>& needles, const std::vector<Choice>& choices,
               std::string_view sample, bool low_nibbles)
      : low_nibbles_(low_nibbles) {
    static_assert(kWindowLength == 3, "windows are counted by their byte, pair and triple");
    const std::size_t width = window_length(short_lookups(low_nibbles));
    for (std::size_t k = 0; k < needles.size(); ++k) {
      const std::string_view bytes = needles[k].bytes;
      for (std::size_t o = 0; o <= choices[k].any_last; ++o)
        keys_.push_back(key_of(bytes.substr(o, std::min(width, bytes.size()))));
    }
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    key_counts_.resize(keys_.size());
    if (low_nibbles) {
      count_low_nibble_windows(sample);
      return;
    }
    std::vector<std::uint64_t> wanted_pair(65536 / 64);
    for (const std::uint32_t key : keys_) {
      if (key >> 24 >= 2) wanted_pair[(key & 0xFFFF) / 64] |= std::uint64_t{1} << (key & 63);
    }
    auto byte_at = [&](std::size_t p) { return static_cast<unsigned char>(sample[p]); };
    for (std::size_t p = 0; p < sample.size(); ++p) {
      ++byte_counts_[byte_at(p)];
      if (p + 2 > sample.size()) continue;
      const std::uint32_t pair = byte_at(p) | std::uint32_t{byte_at(p + 1)} << 8;
      if ((wanted_pair[pair / 64] >> (pair & 63) & 1) == 0) continue;
      add_key(pair | 2u << 24);
      if (p + kWindowLength <= sample.size()) add_key(key_of(sample.substr(p, kWindowLength)));
    }
  }

  /// Sample positions where `window`, one the constructor was given, stands.
  std::uint32_t count_of(std::string_view window) const {
    const std::uint32_t key = key_of(window);
    if (!low_nibbles_ && window.size() == 1) return byte_counts_[key & 0xFF];
    return key_counts_[static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), key) -
                                                keys_.begin())];
  }

 private:
  /// The window's length in the top byte, its bytes (or their low nibbles) below.
  std::uint32_t key_of(std::string_view window) const {
    std::uint32_t key = static_cast<std::uint32_t>(window.size()) << 24;
    for (std::size_t i = 0; i < window.size(); ++i) {
      const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(window[i]));
      key |= low_nibbles_ ? (byte & 15) << (4 * i) : byte << (8 * i);
    }
    return key;
  }

  /// Counts the windows of 6 low nibbles, and those of the needles shorter than that (a
  /// needle's whole self), by the window starting at each position.
  void count_low_nibble_windows(std::string_view sample) {
    constexpr std::size_t kWidth = kLowNibbleWindowLength;
    std::vector<std::uint64_t> wanted_start(65536 / 64);
    std::uint32_t lengths = 0;  // bit n: some key is n nibbles long
    for (const std::uint32_t key : keys_) {
      wanted_start[(key & 0xFFFF) / 64] |= std::uint64_t{1} << (key & 63);
      lengths |= 1u << (key >> 24);
    }
    std::uint32_t nibbles = 0;  // those of the window ending at p, the last in the top place
    for (std::size_t p = 0; p < sample.size(); ++p) {
      nibbles = nibbles >> 4 | (static_cast<std::uint32_t>(sample[p]) & 15) << (4 * (kWidth - 1));
      if (p + 1 < kWidth) continue;
      for (std::uint32_t rest = lengths; rest != 0; rest &= rest - 1) {
        const auto length = static_cast<unsigned>(__builtin_ctz(rest));
        const std::uint32_t window = nibbles & ((std::uint32_t{1} << (4 * length)) - 1);
        const std::uint32_t start = window & 0xFFFF;
        if ((wanted_start[start / 64] >> (start & 63) & 1) == 0) continue;
        add_key(window | length << 24);
      }
    }
  }

  void add_key(std::uint32_t key) {
    const auto hit = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (hit != keys_.end() && *hit == key)
      ++key_counts_[static_cast<std::size_t>(hit - keys_.begin())];
  }

  bool low_nibbles_;
  std::vector<std::uint32_t> keys_;  ///< sorted, each once
  std::vector<std::uint32_t> key_counts_;
  std::array<std::uint32_t, 256> byte_counts_{};
};

/// Each needle's rarest window (its offset in `offsets`); needles with the same window
/// form a group.
std::vector<WindowGroup> group_by_window(const std::vector<MultiNeedle>& needles,
                                         const std::vector<Choice>& choices,
                                         const WindowCounts& counts, std::size_t sample_size,
                                         bool low_nibbles, std::vector<std::size_t>& offsets) {
  std::vector<WindowGroup> groups;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    const std::string_view bytes = needles[k].bytes;
    const std::size_t width = std::min(window_length(short_lookups(low_nibbles)), bytes.size());
    std::size_t best = choices[k].first;
    std::uint64_t fewest = counts.count_of(bytes.substr(best, width));
    for (std::size_t o = choices[k].first + 1; o <= choices[k].last; ++o) {
      const std::uint64_t count = counts.count_of(bytes.substr(o, width));
      if (count < fewest) {
        best = o;
        fewest = count;
      }
    }
    // Only then the others, so that they win only when much rarer.
    for (std::size_t o = 0; o <= choices[k].any_last; ++o) {
      if (o >= choices[k].first && o <= choices[k].last) continue;
      const std::uint64_t count = counts.count_of(bytes.substr(o, width)) * kOffFramePenalty;
      if (count < fewest) {
        best = o;
        fewest = count;
      }
    }
    offsets.push_back(best);
    const std::string window(bytes.substr(best, width));
    std::size_t g = 0;
    while (g < groups.size() && groups[g].window != window) ++g;
    if (g == groups.size()) {
      const double share = sample_size == 0 ? 0.0
                                            : static_cast<double>(counts.count_of(window)) /
                                                  static_cast<double>(sample_size);
      groups.push_back({window, share, {}});
    }
    groups[g].members.push_back(k);
  }
  return groups;
}

/// One bucket per group, then the cheapest merges until kBucketCount are left: merges
/// that keep a bucket at kBucketNeedles or fewer first, among them the one that adds the
/// least cost.
std::vector<BucketPlan> merge_buckets(const std::vector<WindowGroup>& groups,
                                      const std::vector<MultiNeedle>& needles,
                                      const ByteShares& shares, bool low_nibbles,
                                      bool lanes_at_once) {
  std::vector<BucketPlan> plans;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    BucketPlan plan;
    plan.groups = {g};
    plan.needles = groups[g].members.size();
    plan.true_passes = groups[g].passes;
    add_window(plan, groups[g].window, low_nibbles);
    const MultiNeedle& only = needles[groups[g].members[0]];
    // Low nibbles alone never tell a needle's bytes for sure.
    plan.exact = !low_nibbles && plan.needles == 1 && only.bytes.size() <= kWindowLength;
    plans.push_back(plan);
  }
  // Each bucket's own cost, kept rather than asked for again at every pair it is in.
  std::vector<double> costs;
  costs.reserve(plans.size());
  for (const BucketPlan& plan : plans)
    costs.push_back(plan_cost(plan, shares, low_nibbles, lanes_at_once));
  while (plans.size() > kBucketCount) {
    std::size_t best_a = 0;
    std::size_t best_b = 1;
    double best_increase = 0;
    bool best_fits = false;
    bool found = false;
    for (std::size_t a = 0; a < plans.size(); ++a) {
      for (std::size_t b = a + 1; b < plans.size(); ++b) {
        BucketPlan merged;  // without its groups, which the cost does not look at
        merged.needles = plans[a].needles;
        merged.true_passes = plans[a].true_passes;
        std::copy(std::begin(plans[a].nibbles), std::end(plans[a].nibbles), merged.nibbles);
        add_filter(merged, plans[b]);
        const double increase =
            plan_cost(merged, shares, low_nibbles, lanes_at_once) - costs[a] - costs[b];
        const bool fits = merged.needles <= kBucketNeedles;
        if (!found || (fits && !best_fits) || (fits == best_fits && increase < best_increase)) {
          found = true;
          best_a = a;
          best_b = b;
          best_increase = increase;
          best_fits = fits;
        }
      }
    }
    BucketPlan& into = plans[best_a];
    into.exact = false;
    add_filter(into, plans[best_b]);
    into.groups.insert(into.groups.end(), plans[best_b].groups.begin(), plans[best_b].groups.end());
    costs[best_a] = plan_cost(into, shares, low_nibbles, lanes_at_once);
    plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(best_b));
    costs.erase(costs.begin() + static_cast<std::ptrdiff_t>(best_b));
  }
  return plans;
}

/// A needle longer than the frame whose window stands at more than this share of the
/// sample's positions is confirmed needle by needle: where its frame matches nearly
/// everywhere (20 strings of a up to 64 bytes over a text of a), comparing it whole after
/// the lanes took 1.12 times as long.
constexpr double kPartialPassesMost = 1.0 / 16;

/// Adds needle `needle`, whose window is at `offset` and stands at `passes` of the sample's
/// positions, to bucket b, the last one begun: its frame, from which its lane is laid out
/// when it is one of the bucket's first kLanes (lay_out_lanes).
void add_bucket_needle(MultiSearch& search, std::size_t b, const MultiNeedle& needle,
                       std::size_t offset, double passes) {
  const auto bit = static_cast<std::uint8_t>(1u << b);
  const std::string_view bytes = needle.bytes;
  BucketNeedle entry;
  entry.offset = static_cast<std::uint32_t>(offset);
  entry.length = static_cast<std::uint32_t>(bytes.size());
  entry.slot = needle.slot;
  entry.bytes = bytes.data();
  // Built byte by byte in memory, so the words match a load on any byte order.
  unsigned char frame[kFrameBytes] = {};
  unsigned char mask[kFrameBytes] = {};
  std::size_t covered = 0;
  for (std::size_t j = 0; j < bytes.size(); ++j) {
    const std::size_t at = j + kFrameHalf - offset;  // may wrap: then outside the frame
    if (at < kFrameBytes) {
      frame[at] = static_cast<unsigned char>(bytes[j]);
      mask[at] = 0xFF;
      ++covered;
    }
  }
  std::memcpy(entry.frame, frame, kFrameBytes);
  std::memcpy(entry.frame_mask, mask, kFrameBytes);
  entry.frame_holds_all = covered == bytes.size();
  const auto n = static_cast<std::uint32_t>(search.needles.size() - search.bucket_begin[b]);
  if (n >= kLanes || (!entry.frame_holds_all && passes > kPartialPassesMost)) {
    search.one_by_one |= bit;
  }
  search.needles.push_back(entry);
}

/// Begins bucket b, after the last one begun: where its needles start.
void begin_bucket(MultiSearch& search, std::size_t b) {
  search.bucket_begin[b] = static_cast<std::uint32_t>(search.needles.size());
}

/// Ends the buckets after the last one begun (those left have no needles), and lays out
/// the lanes of all.
void end_buckets(MultiSearch& search, std::size_t begun) {
  for (std::size_t b = begun; b <= kBucketCount; ++b)
    search.bucket_begin[b] = static_cast<std::uint32_t>(search.needles.size());
  lay_out_lanes(search);
}

/// The buckets laid out for the scans: nibble tables, exact buckets, needle entries.
MultiSearch build_search(const std::vector<BucketPlan>& plans,
                         const std::vector<WindowGroup>& groups,
                         const std::vector<MultiNeedle>& needles,
                         const std::vector<std::size_t>& offsets, bool low_nibbles) {
  MultiSearch search;
  search.lookups = short_lookups(low_nibbles);
  for (std::size_t b = 0; b < plans.size(); ++b) {
    const auto bit = static_cast<std::uint8_t>(1u << b);
    for (std::size_t j = 0; j < kLookups; ++j) {
      for (unsigned nibble = 0; nibble < 16; ++nibble) {
        if (plans[b].nibbles[j] >> nibble & 1) search.table[j][nibble] |= bit;
      }
    }
    begin_bucket(search, b);
    if (plans[b].exact) {
      const std::size_t k = groups[plans[b].groups[0]].members[0];
      search.exact |= bit;
      search.exact_slot[b] = needles[k].slot;
      search.exact_length[b] = static_cast<std::uint32_t>(needles[k].bytes.size());
      continue;
    }
    search.verified |= bit;
    for (const std::size_t g : plans[b].groups) {
      for (const std::size_t k : groups[g].members)
        add_bucket_needle(search, b, needles[k], offsets[k], groups[g].passes);
    }
  }
  end_buckets(search, plans.size());
  return search;
}

// ---- The long windows -----------------------------------------------------------------
//
// Over two letters a 6-byte window tells 6 bits of a needle, so every bucket lets a 64th of
// the positions through at best. A window of 12 low nibbles tells 12, but only where the
// needles of a bucket agree in most of them: a needle's window is chosen together with
// its bucket, at the offset where it adds the fewest passes to what the bucket already
// lets through.

/// A needle of a bucket of long windows, and the offset of its window in it.
struct LongMember {
  std::size_t needle;
  std::size_t offset;
};

/// A bucket of long windows: its needles, and the low-nibble set of each window byte.
struct LongBucket {
  std::vector<LongMember> members;
  std::uint16_t nibbles[kLongWindowLength] = {};
};

/// Each needle taken again, with all the others placed, this many times: the first
/// needles chose their buckets before the later ones were there.
constexpr int kLongPlanRounds = 2;

/// The share of the sample's positions whose byte has a low nibble in a set, looked up
/// by the set's two bytes: the placement asks for it some 10^6 times at 20 needles.
struct NibbleSetShares {
  std::array<double, 256> low{};
  std::array<double, 256> high{};

  explicit NibbleSetShares(const ByteShares& shares) {
    for (unsigned set = 0; set < 256; ++set) {
      for (unsigned nibble = 0; nibble < 8; ++nibble) {
        if (set >> nibble & 1) {
          low[set] += shares.low_nibble[nibble];
          high[set] += shares.low_nibble[nibble + 8];
        }
      }
    }
  }
  double of(std::uint16_t set) const { return low[set & 0xFF] + high[set >> 8]; }
};

/// What a bucket of long windows costs: its needles times the share of positions its
/// nibble sets let through, taking the window's bytes as independent.
double long_bucket_cost(const std::uint16_t (&nibbles)[kLongWindowLength], std::size_t needles,
                        const NibbleSetShares& shares) {
  double passes = static_cast<double>(needles);
  for (const std::uint16_t set : nibbles) passes *= shares.of(set);
  return passes;
}

void add_long_window(std::uint16_t (&nibbles)[kLongWindowLength], std::string_view bytes,
                     std::size_t offset) {
  for (std::size_t j = 0; j < kLongWindowLength; ++j) {
    nibbles[j] |=
        static_cast<std::uint16_t>(1u << (static_cast<unsigned char>(bytes[offset + j]) & 15));
  }
}

/// The last offset a needle's long window may take: its last window, or at most
/// kLongNeedleOffsets in.
std::size_t last_long_offset(std::size_t length) {
  return std::min(length - kLongWindowLength, kLongNeedleOffsets);
}

/// Places needle k in the bucket, among those of fewer than kBucketNeedles, and at the
/// offset that add the least cost.
void place_long_needle(std::vector<LongBucket>& buckets, const std::vector<MultiNeedle>& needles,
                       std::size_t k, const NibbleSetShares& shares) {
  const std::string_view bytes = needles[k].bytes;
  double fewest = 0;
  std::size_t best_bucket = buckets.size();
  std::size_t best_offset = 0;
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    const std::size_t count = buckets[b].members.size();
    if (count >= kBucketNeedles) continue;
    const double before = long_bucket_cost(buckets[b].nibbles, count, shares);
    for (std::size_t o = 0; o <= last_long_offset(bytes.size()); ++o) {
      std::uint16_t nibbles[kLongWindowLength];
      std::copy(std::begin(buckets[b].nibbles), std::end(buckets[b].nibbles), nibbles);
      add_long_window(nibbles, bytes, o);
      const double increase = long_bucket_cost(nibbles, count + 1, shares) - before;
      if (best_bucket == buckets.size() || increase < fewest) {
        fewest = increase;
        best_bucket = b;
        best_offset = o;
      }
    }
  }
  buckets[best_bucket].members.push_back({k, best_offset});
  add_long_window(buckets[best_bucket].nibbles, bytes, best_offset);
}

/// Takes needle k out of its bucket, whose nibble sets are then those of the rest.
void remove_long_needle(std::vector<LongBucket>& buckets, const std::vector<MultiNeedle>& needles,
                        std::size_t k) {
  for (LongBucket& bucket : buckets) {
    const auto member = std::find_if(bucket.members.begin(), bucket.members.end(),
                                     [k](const LongMember& m) { return m.needle == k; });
    if (member == bucket.members.end()) continue;
    bucket.members.erase(member);
    std::fill(std::begin(bucket.nibbles), std::end(bucket.nibbles), std::uint16_t{0});
    for (const LongMember& m : bucket.members)
      add_long_window(bucket.nibbles, needles[m.needle].bytes, m.offset);
    return;
  }
}

/// The needles placed in kBucketCount buckets of long windows: the shortest first, as they
/// have the fewest windows to choose from, then each again (kLongPlanRounds).
std::vector<LongBucket> plan_long_buckets(const std::vector<MultiNeedle>& needles,
                                          const NibbleSetShares& shares) {
  std::vector<std::size_t> order(needles.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return needles[a].bytes.size() < needles[b].bytes.size();
  });
  std::vector<LongBucket> buckets(kBucketCount);
  for (const std::size_t k : order) place_long_needle(buckets, needles, k, shares);
  for (int round = 0; round < kLongPlanRounds; ++round) {
    for (const std::size_t k : order) {
      remove_long_needle(buckets, needles, k);
      place_long_needle(buckets, needles, k, shares);
    }
  }
  return buckets;
}

/// The buckets of long windows laid out for the scans. The candidate position is
/// kLongWindowLead bytes into each window.
MultiSearch build_long_search(const std::vector<LongBucket>& buckets,
                              const std::vector<MultiNeedle>& needles,
                              const NibbleSetShares& shares) {
  MultiSearch search;
  search.lookups = Lookups::kLongLowNibbles;
  std::size_t b = 0;
  for (const LongBucket& bucket : buckets) {
    if (bucket.members.empty()) continue;
    const auto bit = static_cast<std::uint8_t>(1u << b);
    begin_bucket(search, b);
    search.verified |= bit;
    for (std::size_t j = 0; j < kLongWindowLength; ++j) {
      for (unsigned nibble = 0; nibble < 16; ++nibble) {
        if (bucket.nibbles[j] >> nibble & 1) search.table_of(j)[nibble] |= bit;
      }
    }
    const double passes = long_bucket_cost(bucket.nibbles, 1, shares);
    for (const LongMember& m : bucket.members)
      add_bucket_needle(search, b, needles[m.needle], m.offset + kLongWindowLead, passes);
    ++b;
  }
  end_buckets(search, b);
  return search;
}

/// The fewest sample bytes on which the long windows are weighed against the short ones,
/// and the most on which any two plans are weighed (the long windows against the short,
/// the low nibbles of short needles against their 3 bytes): over the whole sample the
/// weighing took 1 % of the instructions of a count of 64 MiB whose short windows were rare.
constexpr std::size_t kLongPlanSample = 1024;
constexpr std::size_t kPlanWeighing = 16384;

/// Whether the long windows may serve: every needle fills one, they fit the buckets'
/// lanes, and the sample is long enough to weigh them by.
bool long_windows_may_serve(const std::vector<MultiNeedle>& needles, std::string_view sample) {
  if (sample.size() < kLongPlanSample || needles.size() > kBucketCount * kBucketNeedles)
    return false;
  return std::all_of(needles.begin(), needles.end(), [](const MultiNeedle& needle) {
    return needle.bytes.size() >= kLongWindowLength;
  });
}

/// Needles confirmed per sample position with this search's filter: the needles of each
/// position's verified buckets, counted at every position whose window lies in the sample.
double sample_confirmations(const MultiSearch& search, std::string_view sample) {
  const std::size_t lead = window_lead(search.lookups);
  const std::size_t width = window_length(search.lookups);
  if (sample.size() < width) return 0;
  std::uint32_t needles_of[kBucketCount];
  for (std::size_t b = 0; b < kBucketCount; ++b)
    needles_of[b] = search.bucket_begin[b + 1] - search.bucket_begin[b];
  std::uint64_t confirmations = 0;
  const std::size_t positions = sample.size() - width + 1;
  for (std::size_t p = lead; p < lead + positions; ++p) {
    for (unsigned rest = window_bits(search, sample.data() + p) & search.verified; rest != 0;
         rest &= rest - 1)
      confirmations += needles_of[__builtin_ctz(rest)];
  }
  return static_cast<double>(confirmations) / static_cast<double>(positions);
}

/// What the 6 more lookups of the long windows cost at each position, in confirmations of
/// one needle at a candidate: the long windows are taken only where they spare more.
constexpr double kLongLookupsCost = 0.01;

/// The plan of 3-byte windows, or of 6-byte windows where low_nibbles; its buckets merged
/// by what they cost the lanes where lanes_at_once (plan_cost).
MultiSearch plan_short_windows(const std::vector<MultiNeedle>& needles, std::string_view sample,
                               const ByteShares& shares, bool low_nibbles, bool lanes_at_once) {
  const std::vector<Choice> choices =
      window_choices(needles, window_length(short_lookups(low_nibbles)));
  const WindowCounts counts(needles, choices, sample, low_nibbles);
  std::vector<std::size_t> offsets;
  const std::vector<WindowGroup> groups =
      group_by_window(needles, choices, counts, sample.size(), low_nibbles, offsets);
  const std::vector<BucketPlan> plans =
      merge_buckets(groups, needles, shares, low_nibbles, lanes_at_once);
  return build_search(plans, groups, needles, offsets, low_nibbles);
}

/// The plan of 3-byte or 6-byte windows. Where a needle is shorter than 6 bytes, the low
/// nibbles are kept only when they ask for fewer confirmations on the sample than the 3
/// bytes, whose short needles' exact buckets are counted and never confirmed. Over a log
/// of numbers, 2 to 5 digits are told by the low nibbles of all their bytes, where 3 bytes
/// tell 3 high nibbles that every digit shares. Those low-nibble buckets are merged by
/// what the lanes confirm, a bucket of up to kLanes needles costing what one does: a
/// number then shares a bucket with those it begins (31 with 3133), which its matches
/// confirm at no cost. (Merged so, the 3-byte buckets of the logs of words let more
/// positions through: 20 strings took 2.2 times `wc -l` on the sparse log, not 1.9 to 2.0.)
MultiSearch prepare_short_windows(const std::vector<MultiNeedle>& needles, std::string_view sample,
                                  const ByteShares& shares) {
  const bool low_nibbles = wants_low_nibbles(needles, shares);
  const bool all_fill_window = std::all_of(
      needles.begin(), needles.end(),
      [](const MultiNeedle& needle) { return needle.bytes.size() >= kLowNibbleWindowLength; });
  if (!low_nibbles || all_fill_window)
    return plan_short_windows(needles, sample, shares, low_nibbles, false);
  MultiSearch both_nibbles = plan_short_windows(needles, sample, shares, false, false);
  const std::string_view weighed = sample.substr(0, kPlanWeighing);
  const double both_cost = sample_confirmations(both_nibbles, weighed);
  if (both_cost == 0) return both_nibbles;
  // Its windows counted on the part weighed only: over the whole sample, the second plan
  // took 3 % of the instructions of 10 numbers over 32 MiB, whose 3-byte plan it lost to.
  MultiSearch search = plan_short_windows(needles, weighed, shares, true, true);
  if (sample_confirmations(search, weighed) < both_cost) return search;
  return both_nibbles;
}

}  // namespace

MultiSearch prepare_multi_search(const std::vector<MultiNeedle>& needles, std::string_view sample) {
  const ByteShares shares = byte_shares(sample);
  MultiSearch search = prepare_short_windows(needles, sample, shares);
  if (!long_windows_may_serve(needles, sample)) return search;
  sample = sample.substr(0, kPlanWeighing);
  const double short_cost = sample_confirmations(search, sample);
  if (short_cost <= kLongLookupsCost) return search;
  const NibbleSetShares set_shares(shares);
  MultiSearch long_search =
      build_long_search(plan_long_buckets(needles, set_shares), needles, set_shares);
  if (sample_confirmations(long_search, sample) + kLongLookupsCost < short_cost) return long_search;
  return search;
}

double sample_confirmations_per_position(const MultiSearch& search, std::string_view sample) {
  return sample_confirmations(search, sample.substr(0, kPlanWeighing));
}

}  // namespace quillstone
