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
struct ValueTable {
  static constexpr int kSlots = 30;
  static constexpr int kMaxValueLength = 16;

  std::array<std::array<char, kMaxValueLength + 1>, kSlots> slots{};

  bool in_use(int slot) const { return slots[slot][0] != 0; }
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

  /// Counters at the start of a run with these settings.
  static CountResults for_run(const RunSettings& settings);
};

}  // namespace quillstone
