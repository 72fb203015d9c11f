#pragma once

// The one-byte count, written once over a width's vector type: a per-width file includes
// it inside its target region after the width's vector header, which names the namespace
// (QUILLSTONE_WIDTH). Each needle's equal bytes of a step are tallied in a register of
// byte counters (tally_equal), a group of needles at once, whose registers all stay in
// the vector registers; the counters are summed before a byte of them could wrap.

#include <algorithm>

#include "search/byte_count.h"
#include "search/text_bytes.h"

#ifndef QUILLSTONE_WIDTH
#error "include a width's vector header (vector_*.h) first, inside its target region"
#endif

namespace quillstone::QUILLSTONE_WIDTH {

/// Adds the matches of the kGroup needles from `bytes` in the `steps` whole steps from
/// `text` to counts[0] ... counts[kGroup - 1].
template <std::size_t kGroup>
void count_group(const char* text, std::size_t steps, const char* bytes, std::uint64_t* counts) {
  Vector needle[kGroup];
  for (std::size_t i = 0; i < kGroup; ++i) needle[i] = splat(bytes[i]);
  for (std::size_t step = 0; step < steps;) {
    const std::size_t run_end = std::min(steps, step + kTallySteps);
    Tally tally[kGroup];
    for (std::size_t i = 0; i < kGroup; ++i) tally[i] = no_tally();
    for (; step < run_end; ++step) {
      const Step bytes_here = load_step(text + step * kStepBytes);
      for (std::size_t i = 0; i < kGroup; ++i)
        tally[i] = tally_equal(tally[i], bytes_here, needle[i]);
    }
    for (std::size_t i = 0; i < kGroup; ++i) counts[i] += tally_total(tally[i]);
  }
}

/// count_group for the `group` needles from `bytes` (0 < group <= kGroup).
template <std::size_t kGroup>
void count_group_of(const char* text, std::size_t steps, const char* bytes, std::uint64_t* counts,
                    std::size_t group) {
  if (group == kGroup) return count_group<kGroup>(text, steps, bytes, counts);
  if constexpr (kGroup > 1) count_group_of<kGroup - 1>(text, steps, bytes, counts, group);
}

/// SearchKernel::count_bytes: the needles in as few groups as kByteGroup allows, of sizes
/// as even as can be, each over the text's whole steps, which the first group brings into
/// the L1 cache for the others; the bytes after the last whole step a byte at a time.
inline void count_bytes(const char* text, std::size_t size, const ByteNeedles& needles,
                        std::uint64_t* counts) {
  const std::size_t steps = size / kStepBytes;
  const std::size_t total = needles.bytes.size();
  const std::size_t groups = (total + kByteGroup - 1) / kByteGroup;
  for (std::size_t group = 0; group < groups; ++group) {
    const std::size_t begin = total * group / groups;
    const std::size_t end = total * (group + 1) / groups;
    count_group_of<kByteGroup>(text, steps, needles.bytes.data() + begin, counts + begin,
                               end - begin);
  }
  const std::size_t whole = steps * kStepBytes;
  count_bytes_scalar(text + whole, size - whole, needles, counts);
}

}  // namespace quillstone::QUILLSTONE_WIDTH
