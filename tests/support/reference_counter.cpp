/*
 * Counts by brute force: the input is translated as text, cut into records, and each record is
 * searched on its own, so a match never spans two records. The current run and the counts carry
 * over from record to record.
 */
#include "support/reference_counter.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quillstone::testing {
namespace {

std::string translate(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size() && raw[i] != '\x1a'; ++i) {
    // Drops a CR only directly before an LF, so CR CR LF becomes CR LF; the loop itself ends at
    // the first 0x1A byte.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

std::vector<std::string> records_of(const std::string& text) {
  std::vector<std::string> records;
  std::string record;
  for (const char c : text) {
    record += c;
    // 1024 bytes followed by an LF make two records, the second holding just the LF.
    if (c == '\n' || record.size() == 1024) records.push_back(std::exchange(record, {}));
  }
  if (!record.empty()) records.push_back(record);
  return records;
}

}  // namespace

PlainCounts reference_count(const std::string& input, const PlainOptions& options) {
  PlainCounts counts;
  counts.totals.assign(options.patterns.size(), 0);
  if (options.longest_run) counts.max_run = 0;
  if (options.values) counts.value_count = 0;
  const std::string first = options.patterns.empty() ? "" : options.patterns[0];
  std::int64_t run = 0;
  for (const std::string& record : records_of(translate(input))) {
    const std::string_view seen(record.c_str());  // up to the first zero byte
    // An empty first pattern is found in every record, so the run then never breaks.
    run = seen.find(first) != std::string_view::npos ? run + 1 : 0;
    if (options.longest_run) counts.max_run = std::max(counts.max_run, run);
    for (std::size_t k = 0; k < options.patterns.size(); ++k) {
      const std::string& p = options.patterns[k];
      if (p.empty()) continue;
      // Moving on by one byte counts overlapping matches: "AA" is found twice in "AAA".
      for (auto at = seen.find(p); at != std::string_view::npos; at = seen.find(p, at + 1))
        ++counts.totals[k];
    }
    if (!options.values) continue;
    for (auto at = seen.find(options.marker); at != std::string_view::npos;
         at = seen.find(options.marker, at + 1)) {
      // Cut from the record, not from seen, so a value may hold bytes beyond the first zero byte.
      std::string value = record.substr(std::min(record.size(), at + options.marker.size()),
                                        static_cast<std::size_t>(options.value_length));
      value.resize(static_cast<std::size_t>(options.value_length), '\0');
      const bool known =
          std::find(counts.values.begin(), counts.values.end(), value) != counts.values.end();
      // A marker at the very end of a record gives an all-zero value, which is skipped.
      if (value[0] != '\0' && !known && counts.values.size() < 30) {
        counts.values.push_back(value);
        ++counts.value_count;
      }
    }
  }
  return counts;
}

}  // namespace quillstone::testing
