#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillstone {

/// The matches of the comparison strings that cross the cuts of a long line: a search of
/// the whole line as a plain line finds them, the records it is cut into do not. Counting
/// the line with the plain lines around it and taking these away gives the records'
/// totals in one search. Over lines of 1020 to 1028 bytes, a search of each record and of
/// each piece of line between them took 1.2 times as long (20 strings, one core).
class CutCrossings {
 public:
  /// Crossings of no strings, never usable.
  CutCrossings() = default;
  /// The crossings of `strings`, which must outlive them.
  explicit CutCrossings(const std::vector<std::string>& strings);

  /// Whether there are strings and none is longer than a record, so that no match crosses
  /// two cuts: then every match a cut line holds is in one of its records or crosses one
  /// cut.
  bool usable() const { return usable_; }

  /// Takes from `occurrences` (one total per string) the matches in `line`, whose first
  /// `kept` bytes are the text of a long line's records and whose next byte is a CR or an
  /// LF, that start before a cut and end after it.
  void take_away(const char* line, std::size_t kept, std::int64_t* occurrences) const;

 private:
  /// A place where a string may cross a cut: `before` of its bytes before it, the byte
  /// pair around it being `pair`.
  struct Split {
    std::uint16_t pair;
    std::uint32_t before;
    std::uint32_t string;  ///< index of the comparison string
  };
  /// The byte pair around a cut, the last before it in the low byte.
  static std::uint16_t pair_at(const char* around);
  static std::size_t bucket_of(std::uint16_t pair);

  static constexpr std::size_t kBuckets = 256;
  /// The splits of every string of 2 bytes or more, by the bucket of their pair:
  /// splits_[bucket_begin_[b], bucket_begin_[b + 1]) are those of bucket b. Only the few
  /// whose pair stands around a cut are compared in full.
  std::vector<Split> splits_;
  std::array<std::uint32_t, kBuckets + 1> bucket_begin_{};
  /// Bit `pair` set where some split has that pair: most cuts of a log have none, and
  /// are passed with one test.
  std::array<std::uint64_t, (1u << 16) / 64> split_pairs_{};
  const std::vector<std::string>* strings_ = nullptr;
  bool usable_ = false;
};

}  // namespace quillstone
