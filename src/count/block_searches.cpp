#include "count/block_searches.h"

#include <algorithm>

namespace quillstone {
namespace {

bool holds_lf(std::string_view text) { return text.find('\n') != std::string_view::npos; }

/// The first comparison string equal to string `k`: `k` itself when none before it is.
std::size_t first_equal(const std::vector<std::string>& strings, std::size_t k) {
  std::size_t same = 0;
  while (same < k && strings[same] != strings[k]) ++same;
  return same;
}

/// Gives each distinct string of `strings` marked in `wanted_of` (non-empty) a slot
/// after those in `wanted`, and an equal later one the same slot: `slot_of` holds each
/// string's slot, or kNoSlot.
void take_slots(const std::vector<std::string>& strings, const std::vector<std::string>& needles,
                std::vector<MultiNeedle>& wanted, std::vector<std::uint32_t>& slot_of) {
  for (std::size_t k = 0; k < strings.size(); ++k) {
    if (needles[k].empty()) continue;
    if (const std::size_t same = first_equal(strings, k); same < k) {
      slot_of[k] = slot_of[same];
      continue;
    }
    slot_of[k] = static_cast<std::uint32_t>(wanted.size());
    wanted.push_back({needles[k], slot_of[k]});
  }
}

/// Takes the one-byte strings out of `searched` (emptying them there) into the one-byte
/// count of `searches`. A lone CR stays: its matches before an LF, which read as nothing,
/// are taken off by its CR LF needle's, searched where it is; and so does string 1 when the
/// run wants its positions, whose search counts it on the way. A string alone goes too:
/// `0` over Japanese text took 0.80 times as long counted so as in the scan of the lines'
/// shape.
void take_one_byte_strings(BlockSearches& searches, const CountRequest& request,
                           std::vector<std::string>& searched) {
  std::string bytes;
  const std::vector<std::string>& strings = request.patterns.strings;
  for (std::size_t k = 0; k < searched.size(); ++k) {
    if (searched[k].size() != 1 || ends_in_cr(searched[k])) continue;
    if (request.longest_run && strings[k] == strings[0]) continue;
    std::size_t needle = bytes.find(searched[k][0]);
    if (needle == std::string::npos) {
      needle = bytes.size();
      bytes += searched[k][0];
    }
    searches.byte_slot_of[k] = static_cast<std::uint32_t>(needle);
    searched[k].clear();
  }
  searches.bytes = prepare_byte_needles(bytes);
}

/// Whether the one pass takes the `distinct` needles left beside `one_byte` one-byte
/// strings: where there are enough of them, or where the whole set would have been enough
/// and more than one is left. On Japanese text, 2 and 3 words beside as many one-byte
/// strings took 0.85 and 0.74 times as long in one pass as alone, where one word beside 3
/// took 0.88 times as long alone as in one pass.
bool takes_one_pass(std::size_t distinct, std::size_t one_byte, const SearchKernel& kernel) {
  return distinct >= kernel.one_pass_from ||
         (distinct >= 2 && distinct + one_byte >= kernel.one_pass_from);
}

/// Prepares the one-pass search of the comparison strings in `searches`: each of
/// `searched`, the strings but those counted apart.
void prepare_one_pass(BlockSearches& searches, const std::vector<std::string>& strings,
                      const std::vector<std::string>& searched) {
  std::vector<MultiNeedle> wanted;
  searches.slot_of.assign(strings.size(), BlockSearches::kNoSlot);
  take_slots(strings, searched, wanted, searches.slot_of);
  searches.before_lf_slot_of.clear();
  const bool any_before_lf = std::any_of(searches.before_lf.begin(), searches.before_lf.end(),
                                         [](const std::string& needle) { return !needle.empty(); });
  if (any_before_lf) {
    searches.before_lf_slot_of.assign(strings.size(), BlockSearches::kNoSlot);
    take_slots(strings, searches.before_lf, wanted, searches.before_lf_slot_of);
  }
  searches.slot_count = wanted.size();
  searches.multi = prepare_multi_search(wanted, searches.sample);
}

/// Prepares each needle of `searches` to be searched alone: those of `searched`. (The one
/// pass never uses these, and preparing 20 of them took 3.5 ms, as long as a range's count
/// on all cores.)
void prepare_each_alone(BlockSearches& searches, const CountRequest& request,
                        const std::vector<std::string>& searched, std::string_view sample) {
  const auto& strings = request.patterns.strings;
  searches.needles.clear();
  searches.before_lf_needles.clear();
  for (std::size_t k = 0; k < strings.size(); ++k) {
    searches.needles.push_back(searched[k].empty() ? NeedleSearch{}
                                                   : prepare_needle(strings[k], sample));
    const std::string& before_lf = searches.before_lf[k];
    searches.before_lf_needles.push_back(before_lf.empty() ? NeedleSearch{}
                                                           : prepare_needle(before_lf, sample));
  }
  if (request.values) searches.marker = prepare_needle(request.values->marker, sample);
}

}  // namespace

bool raw_search_allowed(const CountRequest& request) {
  // A string without an LF never spans lines, and only a CR before an LF reads otherwise
  // than it stands: the raw matches are the record's, but for those ending at that CR.
  for (const std::string& pattern : request.patterns.strings) {
    if (holds_lf(pattern)) return false;
  }
  if (request.values && holds_lf(request.values->marker)) return false;
  // The run of an empty string 1 grows on every record; the exact path counts those.
  return !request.longest_run || !request.patterns.first().empty();
}

void prepare_block_searches(BlockSearches& searches, const CountRequest& request,
                            const SearchKernel& kernel, bool raw, std::string_view sample,
                            bool small_input) {
  // The needles the one pass would take: the marker is never among them, being searched
  // alone over each tile beside it.
  std::size_t distinct = 0;
  const auto& strings = request.patterns.strings;
  std::vector<std::string>& searched = searches.searched;
  searched = strings;
  searches.byte_slot_of.assign(strings.size(), BlockSearches::kNoSlot);
  if (raw) take_one_byte_strings(searches, request, searched);
  searches.before_lf.clear();
  for (std::size_t k = 0; k < strings.size(); ++k) {
    const bool first = !searched[k].empty() && first_equal(strings, k) == k;
    searches.before_lf.push_back(ends_in_cr(strings[k]) ? strings[k] + '\n' : std::string());
    distinct += first ? (searches.before_lf[k].empty() ? 1 : 2) : 0;
  }
  searches.one_pass = kernel.scan_tile != nullptr && raw && !small_input &&
                      takes_one_pass(distinct, searches.bytes.bytes.size(), kernel);
  if (raw && !request.longest_run && !request.values)
    searches.cut_crossings = CutCrossings(strings);
  if (!searches.one_pass) {
    prepare_each_alone(searches, request, searched, sample);
    return;
  }
  searches.sample.assign(sample);
  if (request.longest_run) searches.run_needle = prepare_needle(strings.front(), sample);
  if (request.values) searches.marker = prepare_needle(request.values->marker, sample);
  prepare_one_pass(searches, strings, searched);
}

}  // namespace quillstone
