#pragma once

// The line runs, written once over a width's vector type (included as needle_scan.h is):
// per step, the LF bits and the bits of the needle's confirmed starts, handed to
// follow_step.

#include "search/line_runs.h"
#include "search/needle_confirm.h"
#include "search/needle_scan.h"

namespace quillstone::QUILLSTONE_WIDTH {

/// Of the candidates in `mask` (bit j: a candidate at base + j), the bits of those that
/// are matches, each comparison's result taken as a value, not a branch.
inline std::uint64_t confirmed_bits(std::uint64_t mask, const char* text, std::size_t base,
                                    const NeedleSearch& needle) {
  std::uint64_t matches = 0;
  for (; mask != 0; mask &= mask - 1) {
    const std::uint64_t bit = mask & (0 - mask);
    const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(mask));
    matches |= needle_at(text, at, needle, true) ? bit : 0;
  }
  return matches;
}

/// The match starts among a step's candidates, by how the needle is confirmed. Always
/// inlined: GCC kept it out of line, a call at every step of a frequent string 1 with
/// the needle's fields loaded again each time, and 3 strings with -c on the values log
/// took 1.08 times as long.
template <StepConfirm kConfirm>
QUILLSTONE_VECTOR_OP std::uint64_t match_bits(std::uint64_t mask, const char* text,
                                              std::size_t step, const NeedleSearch& needle) {
  if constexpr (kConfirm == StepConfirm::ByBits) {
    return mask;
  } else if constexpr (kConfirm == StepConfirm::Frequent) {
    // The first candidate, or position 63 when there is none, without a branch on
    // whether there is one (see confirm_frequent).
    const std::uint64_t first =
        (mask | std::uint64_t{1} << 63) & (0 - (mask | std::uint64_t{1} << 63));
    const std::size_t at = step + static_cast<std::size_t>(__builtin_ctzll(first));
    const std::uint64_t hit = needle_at(text, at, needle, mask != 0) ? first : 0;
    const std::uint64_t rest = mask & (mask - 1);
    return rest != 0 ? hit | confirmed_bits(rest, text, step, needle) : hit;
  } else {
    return mask != 0 ? confirmed_bits(mask, text, step, needle) : 0;
  }
}

/// A step and the match starts found in it.
struct StepStarts {
  std::size_t step;
  std::uint64_t starts;
};

/// From the step at `step` on, below `loop_end`, the first step with a match start and
/// its starts; or no starts, with the step at loop_end or past it. Two steps a test:
/// where string 1 is rare, the branch per step was a third of the loop. Not inlined: in
/// the loop that follows the runs, the registers they take made the compiler keep this
/// loop's pointers in vector registers.
template <StepConfirm kConfirm>
__attribute__((noinline)) StepStarts next_step_with_match(const char* text, const RarePair& pair,
                                                          const NeedleSearch& needle,
                                                          std::size_t step, std::size_t loop_end) {
  const RarePair local = pair;
  for (; step + kStepBytes < loop_end; step += 2 * kStepBytes) {
    const std::uint64_t first = local.candidates(step);
    const std::uint64_t second = local.candidates(step + kStepBytes);
    if ((first | second) == 0) continue;
    const std::uint64_t starts = match_bits<kConfirm>(first, text, step, needle);
    if (starts != 0) return {step, starts};
    const std::uint64_t later = match_bits<kConfirm>(second, text, step + kStepBytes, needle);
    if (later != 0) return {step + kStepBytes, later};
  }
  if (step < loop_end) {
    const std::uint64_t starts = match_bits<kConfirm>(local.candidates(step), text, step, needle);
    if (starts != 0) return {step, starts};
    step += kStepBytes;
  }
  return {step, 0};
}

/// The steps from `at` below `loop_end`, whose loads stay in the readable bytes and whose
/// positions all lie before the lines' end and are all starts.
template <StepConfirm kConfirm>
std::size_t follow_whole_steps(const char* text, const RarePair& pair, const NeedleSearch& needle,
                               LineRuns& runs, std::size_t& at, std::size_t loop_end) {
  const Vector line_feed = splat('\n');
  // Kept in registers through the loop: the caller's could be any of the text's bytes.
  LineRuns steps_runs = runs;
  std::size_t step = at;
  std::size_t count = 0;
  while (step < loop_end) {
    std::uint64_t starts = match_bits<kConfirm>(pair.candidates(step), text, step, needle);
    // With no run under way, lines without a match change nothing: the steps up to the
    // next match go at the pace of the single-string scan, their LFs not looked for.
    // Where string 1 is rare, that is nearly every step.
    if (starts == 0 && steps_runs.idle()) {
      const StepStarts next =
          next_step_with_match<kConfirm>(text, pair, needle, step + kStepBytes, loop_end);
      step = next.step;
      starts = next.starts;
      if (starts == 0) break;
    }
    count += static_cast<std::size_t>(__builtin_popcountll(starts));
    follow_step(steps_runs, equal_bits(load_step(text + step), line_feed), starts);
    step += kStepBytes;
  }
  runs = steps_runs;
  at = step;
  return count;
}

/// SearchKernel::follow_line_runs. Aligned to a cache line, as the tile scans are, so that
/// the speed of its loop does not hang on the code linked before it: 32 bytes on made
/// lines of one letter with -c take 1.03 times as long.
__attribute__((aligned(64))) inline std::size_t follow_line_runs(const char* text, std::size_t size,
                                                                 std::size_t lines_end,
                                                                 std::size_t readable,
                                                                 const NeedleSearch& needle,
                                                                 LineRuns& runs) {
  const std::size_t length = needle.bytes.size();
  const std::size_t starts = length <= size ? size - length + 1 : 0;
  const std::size_t start_end = starts < lines_end ? starts : lines_end;
  const RarePair pair(text, needle);
  const auto [loadable, loop_end] = whole_steps(length, start_end, readable);
  std::size_t at = 0;
  std::size_t count = 0;
  if (pair_is_needle(needle)) {
    count = follow_whole_steps<StepConfirm::ByBits>(text, pair, needle, runs, at, loop_end);
  } else if (needle.frequent) {
    count = follow_whole_steps<StepConfirm::Frequent>(text, pair, needle, runs, at, loop_end);
  } else {
    count = follow_whole_steps<StepConfirm::Rare>(text, pair, needle, runs, at, loop_end);
  }
  // The step after the loop, where its loads fit: its positions past the lines' end
  // masked off, and its candidates past the last start.
  if (at < lines_end && at < loadable) {
    const std::uint64_t in_lines = starts_below(lines_end - at);
    const std::uint64_t line_feeds = equal_bits(load_step(text + at), splat('\n')) & in_lines;
    const std::uint64_t candidates =
        at < start_end ? pair.candidates(at) & starts_below(start_end - at) : 0;
    const std::uint64_t matches =
        candidates != 0 ? confirmed_bits(candidates, text, at, needle) : 0;
    count += static_cast<std::size_t>(__builtin_popcountll(matches));
    follow_step(runs, line_feeds, matches);
    at += kStepBytes;
  }
  return count + follow_rest(text, size, lines_end, at, needle, runs);
}

}  // namespace quillstone::QUILLSTONE_WIDTH
