/*
 * Checks the parsed options together and turns them into the count's request.
 */
#include "cli/run_settings.h"

#include "count/count_results.h"

namespace quillstone {

std::optional<CountRequest> count_request(const RunSettings& settings) {
  CountRequest request{settings.patterns, settings.longest_run_wanted, std::nullopt};
  // Without -p, a marker from -l is ignored.
  if (!settings.value_length) return request;
  const std::int64_t length = *settings.value_length;
  // Must come before the cast below, which would turn -5 into a huge size.
  if (!settings.marker || settings.marker->empty() || length < 1 ||
      length > ValueTable::kMaxValueLength) {
    return std::nullopt;
  }
  request.values = ValueRequest{*settings.marker, static_cast<std::size_t>(length)};
  return request;
}

}  // namespace quillstone
