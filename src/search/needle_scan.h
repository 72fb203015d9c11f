#pragma once

// The single-string scan, written once over a width's vector type: a per-width file
// includes it inside its target region after the width's vector header, which names the
// namespace (QUILLSTONE_WIDTH). Two rare bytes of the needle are tested at the 64
// positions of a step (pair_bits) and the step's candidates confirmed with word compares
// (needle_confirm.h).

#include "search/needle_confirm.h"
#include "search/needle_search.h"

#ifndef QUILLSTONE_WIDTH
#error "include a width's vector header (vector_*.h) first, inside its target region"
#endif

namespace quillstone::QUILLSTONE_WIDTH {

/// The needle's two rare bytes, and the text moved on by their positions.
struct RarePair {
  Vector first;
  Vector second;
  const char* a;
  const char* b;

  RarePair(const char* text, const NeedleSearch& needle)
      : first(splat(needle.bytes[needle.rare_first])),
        second(splat(needle.bytes[needle.rare_second])),
        a(text + needle.rare_first),
        b(text + needle.rare_second) {}

  /// The candidate bits of the step from `at`.
  std::uint64_t candidates(std::size_t at) const {
    return pair_bits(a + at, b + at, first, second);
  }
};

/// The steps from `at` below `loop_end`, whose loads all stay in the readable bytes and
/// whose positions are all starts, with the fewest instructions: `count` grows by their
/// matches and `at` moves past them.
template <StepConfirm kConfirm>
std::size_t count_whole_steps(const char* text, const RarePair& pair, const NeedleSearch& needle,
                              std::uint32_t* positions, std::size_t& at, std::size_t loop_end) {
  std::size_t count = 0;
  for (; at < loop_end; at += kStepBytes) {
    const std::uint64_t mask = pair.candidates(at);
    if constexpr (kConfirm == StepConfirm::ByBits) {
      count += static_cast<std::size_t>(__builtin_popcountll(mask));
    } else if constexpr (kConfirm == StepConfirm::Frequent) {
      count = confirm_frequent(mask, text, at, needle, positions, count);
    } else if (mask != 0) {
      count = confirm_candidates(mask, text, at, needle, positions, count);
    }
  }
  return count;
}

/// SearchKernel::find_matches.
inline std::size_t find_matches(const char* text, std::size_t size, std::size_t readable,
                                const NeedleSearch& needle, std::uint32_t* positions) {
  const std::size_t length = needle.bytes.size();
  if (length == 0 || length > size) return 0;
  const std::size_t starts = size - length + 1;
  const RarePair pair(text, needle);
  const auto [loadable, loop_end] = whole_steps(length, starts, readable);
  std::size_t at = 0;
  std::size_t count = 0;
  // A pair that is the whole needle lets through its matches only: without positions to
  // store, they are counted by their bits.
  if (pair_is_needle(needle) && positions == nullptr) {
    count = count_whole_steps<StepConfirm::ByBits>(text, pair, needle, positions, at, loop_end);
  } else if (needle.frequent) {
    count = count_whole_steps<StepConfirm::Frequent>(text, pair, needle, positions, at, loop_end);
  } else {
    count = count_whole_steps<StepConfirm::Rare>(text, pair, needle, positions, at, loop_end);
  }
  if (at < starts && at < loadable) {
    const std::uint64_t mask = pair.candidates(at) & starts_below(starts - at);
    if (mask != 0) count = confirm_candidates(mask, text, at, needle, positions, count);
    at += kStepBytes;
  }
  return finish_matches(text, at, size, needle, positions, count);
}

}  // namespace quillstone::QUILLSTONE_WIDTH
