#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "cli/run_settings.h"

namespace quillstone {

/// The distinct values found after the marker, in order of first appearance.
///
/// A slot holds up to kMaxValueLength value bytes and a terminating zero; it is free
/// while its first byte is 0, and slots are taken in order, so the first free slot ends
/// the list. Values whose first byte is 0 are never stored, which keeps that rule exact.
/// A run lists kSlots values; a range of a file counted on its own thread keeps up to
/// kRangeSlots, enough for the joined list to come out as a single pass would make it.
struct ValueTable {
  static constexpr int kSlots = 30;
  static constexpr int kRangeSlots = 2 * kSlots;
  static constexpr int kMaxValueLength = 16;

  std::array<std::array<char, kMaxValueLength + 1>, kRangeSlots> slots{};
  int capacity = kSlots;

  bool in_use(int slot) const { return slots[slot][0] != 0; }
  bool full() const { return in_use(capacity - 1); }
  int used_slots() const;
  /// The slot's bytes up to its first zero byte, as the row shows them.
  std::string_view shown(int slot) const;
};

/// Counter state meaning "its option was not given, write no cell for it".
inline constexpr std::int64_t kCounterOff = -1;

/// The counters of one run. Counters are 64-bit so that a total past 2^31 stays true.
struct CountResults {
  std::array<std::int64_t, kMaxPatterns> occurrences{};
  std::int64_t current_run = 0;            ///< records in a row, up to the latest, holding string 1
  std::int64_t max_run = kCounterOff;      ///< longest such run; kCounterOff without -c
  std::int64_t value_count = kCounterOff;  ///< distinct values; kCounterOff without -p
  ValueTable values;
  /// Records at the start holding string 1, up to the first that does not; while
  /// `run_broken` is false every record so far has held it. With these, ranges of one
  /// file counted apart join into the runs that a single pass would see.
  std::int64_t leading_run = 0;
  bool run_broken = false;

  /// A record without string 1: the current run ends.
  void end_run() {
    if (!run_broken) {
      leading_run = current_run;
      run_broken = true;
    }
    current_run = 0;
  }

  /// Counters at the start of a run with these settings.
  static CountResults for_run(const RunSettings& settings);
};

}  // namespace quillstone
