#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "count/count_request.h"

namespace quillstone {

/// What became of a count: every byte of the input was read, or a read failed and the
/// counters hold an unknown part of the input.
enum class CountStatus { Counted, ReadFailed };

/// The distinct values found after the marker, in order of first appearance.
///
/// A slot holds up to kMaxValueLength value bytes and a terminating zero; it is free
/// while its first byte is 0, and slots are taken in order, so the first free slot ends
/// the list. Values whose first byte is 0 are never stored, which keeps that rule exact,
/// and a value is counted exactly when it is stored, so the slots in use are the count.
struct ValueTable {
  static constexpr int kSlots = 30;
  static constexpr int kMaxValueLength = 16;

  std::array<std::array<char, kMaxValueLength + 1>, kSlots> slots{};
  /// The slots in use by a hash of their value (see enter_value): slot + 1 in each entry
  /// taken, 0 in the others, so that a value is looked up without a compare per slot.
  /// With 8 entries a slot a value nearly always stands in its own entry: with 64, 29
  /// values on every line took 1.12 times as long (3 strings, -c, -p16).
  static constexpr std::size_t kIndexEntries = 256;
  std::array<std::uint8_t, kIndexEntries> index{};
  int taken = 0;  ///< slots in use, which enter_value keeps

  bool in_use(int slot) const { return slots[slot][0] != 0; }
  bool full() const { return in_use(kSlots - 1); }
  int used_slots() const;
  /// The slot's bytes up to its first zero byte.
  std::string_view shown(int slot) const;
};

/// The counters of one count. Counters are 64-bit so that a total past 2^31 stays true.
///
/// The runs of string 1 cross range edges: a file counted in ranges on several threads
/// joins each range's runs to the next through `current_run` (the run at its end) and
/// `leading_run`/`run_broken` (the run at its start), which together give the runs a
/// single pass would see.
struct CountResults {
  std::array<std::int64_t, kMaxPatterns> occurrences{};
  std::int64_t current_run = 0;  ///< records in a row, up to the latest, holding string 1
  std::int64_t max_run = 0;      ///< longest such run, kept when the request asks for it
  ValueTable values;
  /// Records at the start holding string 1, up to the first that does not; while
  /// `run_broken` is false every record so far has held it.
  std::int64_t leading_run = 0;
  bool run_broken = false;

  /// Distinct values listed.
  int value_count() const { return values.used_slots(); }

  /// A record with string 1: the current run grows.
  void extend_run() {
    ++current_run;
    if (max_run < current_run) max_run = current_run;
  }

  /// A record without string 1: the current run ends.
  void end_run() {
    if (!run_broken) {
      leading_run = current_run;
      run_broken = true;
    }
    current_run = 0;
  }
};

}  // namespace quillstone
