#include "search/needle_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace quillstone {
namespace {

/// How many of a needle's rarest bytes are tried as the first of its filter pair.
constexpr std::size_t kPairTrials = 4;
/// A needle is frequent when its pair lets through at least one sample position per this
/// many 64-position steps. The benchmark's dense string on its dense log (a match in 64 %
/// of the steps) took 0.67 times as long with the branch-free first candidate, INFO on
/// the sparse log (77 %) 0.85 (paired runs, one core); ERROR (3 %) would pay for a
/// confirmation at nearly every step for nothing.
constexpr std::size_t kFrequentSteps = 8;

}  // namespace

std::size_t find_matches_scalar(const char* text, std::size_t size, std::size_t /*readable*/,
                                const NeedleSearch& needle, std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const char first = needle.bytes[0];
  std::size_t count = 0;
  const std::size_t last_start = size - length;
  for (std::size_t at = 0; at <= last_start;) {
    const void* hit = std::memchr(text + at, first, last_start - at + 1);
    if (!hit) break;
    at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    if (std::memcmp(text + at, needle.bytes.data(), length) == 0) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
    ++at;
  }
  return count;
}

NeedleSearch prepare_needle(std::string_view needle, std::string_view sample) {
  std::array<std::size_t, 256> frequency{};
  for (const char c : sample) ++frequency[static_cast<unsigned char>(c)];
  auto rarity = [&](std::size_t at) { return frequency[static_cast<unsigned char>(needle[at])]; };

  NeedleSearch search{needle, 0, 0};
  {
    // Built byte by byte in memory, so the words match a load on any byte order.
    const std::size_t head_length = needle.size() < 8 ? needle.size() : 8;
    unsigned char head[8] = {};
    unsigned char mask[8] = {};
    std::memcpy(head, needle.data(), head_length);
    std::memset(mask, 0xFF, head_length);
    std::memcpy(&search.head, head, 8);
    std::memcpy(&search.head_mask, mask, 8);
    if (needle.size() > 8) std::memcpy(&search.tail, needle.data() + needle.size() - 8, 8);
  }
  if (needle.size() < 2) return search;
  // The rarest byte alone is a poor guide when bytes go together: in user=u1 the rare
  // '=' and 'u' stand in every line's user=u. So for each of the few rarest bytes, the
  // sample's occurrences of it are checked at every other position of the needle, and
  // the pair that lets through the fewest positions of the sample wins.
  std::vector<std::size_t> by_rarity(needle.size());
  for (std::size_t at = 0; at < needle.size(); ++at) by_rarity[at] = at;
  std::stable_sort(by_rarity.begin(), by_rarity.end(),
                   [&](std::size_t a, std::size_t b) { return rarity(a) < rarity(b); });
  std::size_t rarest = by_rarity[0];
  std::size_t second = by_rarity[1];
  std::size_t fewest = ~std::size_t{0};
  std::vector<std::size_t> passing(needle.size());
  // A sample shorter than the needle has no positions to try: the rarest bytes stand.
  const std::size_t trials =
      sample.size() < needle.size() ? 0 : std::min(needle.size(), kPairTrials);
  for (std::size_t tried = 0; tried < trials; ++tried) {
    const std::size_t first = by_rarity[tried];
    std::fill(passing.begin(), passing.end(), 0);
    const std::string_view starts = sample.substr(first, sample.size() - needle.size() + 1);
    for (auto hit = starts.find(needle[first]); hit != std::string_view::npos;
         hit = starts.find(needle[first], hit + 1)) {
      for (std::size_t at = 0; at < needle.size(); ++at) {
        passing[at] += sample[hit + at] == needle[at];
      }
    }
    for (std::size_t at = 0; at < needle.size(); ++at) {
      if (at == first) continue;
      // Ties go to the byte that is rarer on its own, which guides an empty sample too.
      const bool better =
          passing[at] < fewest ||
          (passing[at] == fewest && rarity(at) + rarity(first) < rarity(rarest) + rarity(second));
      if (better) {
        fewest = passing[at];
        rarest = first;
        second = at;
      }
    }
  }
  search.frequent = fewest != ~std::size_t{0} && fewest * 64 * kFrequentSteps >= sample.size();
  search.rare_first = rarest < second ? rarest : second;
  search.rare_second = rarest < second ? second : rarest;
  return search;
}

}  // namespace quillstone
