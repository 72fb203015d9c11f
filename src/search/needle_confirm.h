#pragma once

// What the SSE2, AVX2 and AVX-512 single-string scans share: how far a step reads, and the
// confirmation of its candidates.

#include <cstddef>
#include <cstdint>

#include "search/needle_search.h"
#include "search/text_bytes.h"
#include "search/words.h"

namespace quillstone {

/// How far past a step's first position its loads may reach: the rare bytes of 64
/// candidates, and up to 16 bytes (or the needle) from each candidate to confirm it.
inline std::size_t step_reach(std::size_t length) { return 64 + (length > 16 ? length : 16); }

/// Where a scan's loop of whole steps ends. Steps from below `loadable` keep their loads
/// inside the `readable` bytes; steps from below `loop_end` also have all 64 positions
/// below `starts`. The one partial step after the loop is masked.
struct WholeSteps {
  std::size_t loadable;
  std::size_t loop_end;
};
inline WholeSteps whole_steps(std::size_t length, std::size_t starts, std::size_t readable) {
  const std::size_t reach = step_reach(length);
  const std::size_t loadable = readable >= reach ? readable - reach + 1 : 0;
  const std::size_t whole = starts >= kStepBytes ? starts - (kStepBytes - 1) : 0;
  return {loadable, whole < loadable ? whole : loadable};
}

/// The bits of a step's first `starts` positions: all 64 but at the last step.
inline std::uint64_t starts_below(std::size_t starts) {
  return starts >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << starts) - 1;
}

/// Whether the needle's rare pair is the whole needle, so that every candidate is a match:
/// a needle of 1 byte, or of 2 bytes with both of them in the pair.
inline bool pair_is_needle(const NeedleSearch& needle) {
  const std::size_t length = needle.bytes.size();
  return length == 1 || (length == 2 && needle.rare_first != needle.rare_second);
}

/// Whether the needle starts at `at`, `candidate` false giving false (the loads are made
/// all the same).
///
/// Frequent needles have a candidate in nearly every line, and a branch per candidate
/// then mispredicts often enough to cost more than the vector scan itself. So the first
/// 8 bytes are compared as one masked word and the result is a value, not a branch; a
/// needle of 9 to 16 bytes adds its last 8 bytes as a second word, and only a longer one
/// whose words matched goes on to compare the rest. step_reach leaves room for the loads.
inline bool needle_at(const char* text, std::size_t at, const NeedleSearch& needle,
                      bool candidate) {
  const std::size_t length = needle.bytes.size();
  bool hit = candidate & ((load_word(text + at) & needle.head_mask) == needle.head);
  if (length > 8) {
    hit &= load_word(text + at + length - 8) == needle.tail;
    if (length > 16 && hit) hit = equal_bytes(text + at + 8, needle.bytes.data() + 8, length - 8);
  }
  return hit;
}

/// Confirms the candidates in `mask` (bit j: a candidate at offset base + j); the count
/// grows by each comparison's result.
inline std::size_t confirm_candidates(std::uint64_t mask, const char* text, std::size_t base,
                                      const NeedleSearch& needle, std::uint32_t* positions,
                                      std::size_t count) {
  while (mask != 0) {
    const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(mask));
    mask &= mask - 1;
    const bool hit = needle_at(text, at, needle, true);
    if (positions) positions[count] = static_cast<std::uint32_t>(at);
    count += hit;
  }
  return count;
}

/// confirm_candidates for a frequent needle: the first candidate, or position base + 63
/// when there is none, is confirmed whether there is one or not, so that the steps with
/// one candidate and those with none take the same path; only a second candidate
/// branches.
inline std::size_t confirm_frequent(std::uint64_t mask, const char* text, std::size_t base,
                                    const NeedleSearch& needle, std::uint32_t* positions,
                                    std::size_t count) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(mask | top));
  const bool hit = needle_at(text, at, needle, mask != 0);
  if (positions) positions[count] = static_cast<std::uint32_t>(at);
  count += hit;
  mask &= mask - 1;
  if (mask != 0) count = confirm_candidates(mask, text, base, needle, positions, count);
  return count;
}

/// How the vector scans confirm a step's candidates, by what the needle is.
enum class StepConfirm {
  ByBits,    ///< the pair is the whole needle: counted by the candidate bits
  Frequent,  ///< confirm_frequent: the first candidate without a branch on whether there is one
  Rare,      ///< confirm_candidates, in the steps that have any
};

/// `count` and the matches among a step's candidates, where no positions are wanted.
template <StepConfirm kConfirm>
inline std::size_t count_step(std::uint64_t mask, const char* text, std::size_t step,
                              const NeedleSearch& needle, std::size_t count) {
  if constexpr (kConfirm == StepConfirm::ByBits) {
    return count + static_cast<std::size_t>(__builtin_popcountll(mask));
  } else if constexpr (kConfirm == StepConfirm::Frequent) {
    return confirm_frequent(mask, text, step, needle, nullptr, count);
  } else {
    return mask != 0 ? confirm_candidates(mask, text, step, needle, nullptr, count) : count;
  }
}

/// The positions from `from` on, where a step's loads would pass the readable bytes.
inline std::size_t finish_matches(const char* text, std::size_t from, std::size_t size,
                                  const NeedleSearch& needle, std::uint32_t* positions,
                                  std::size_t count) {
  const std::size_t length = needle.bytes.size();
  for (std::size_t at = from; at + length <= size; ++at) {
    if (equal_bytes(text + at, needle.bytes.data(), length)) {
      if (positions) positions[count] = static_cast<std::uint32_t>(at);
      ++count;
    }
  }
  return count;
}

}  // namespace quillstone
