/*
 * Checks how command-line arguments become settings, and how settings become a count request. The
 * number reader is tested by itself; the other tests send arguments through the parse helper into
 * a RunSettings, which each argument changes in turn. The last test then hands the filled settings
 * to count_request. Parsing and judging are separate steps: "-p17" parses without an error, and
 * the refusal comes when the request is built.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace quillstone {
namespace {

/// Parses arguments given as their bytes, as they come on POSIX.
ArgumentError parse(const std::vector<std::string_view>& texts, RunSettings& settings) {
  const std::vector<Argument> arguments(texts.begin(), texts.end());
  return parse_arguments(arguments, settings);
}

TEST(LeadingNumber, ReadsLikeTheCRuntime) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Numbers too large for 64 bits stop at the limit instead of wrapping: kMax upwards and -kMax
  // downwards, which is one above the lowest 64-bit value. Text with no digit after the optional
  // blanks and sign gives 0, so the result does not tell "x5" from "0".
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"", 0},
      {"6", 6},
      {"12abc", 12},
      {" \t+7", 7},
      {"-3", -3},
      {"x5", 0},
      {"+", 0},
      {"007", 7},
      {"99999999999999999999999", kMax},
      {"-99999999999999999999999", -kMax},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(leading_number(text), expected) << text;
}

TEST(ParseArguments, ClassifiesByTheFirstTwoBytes) {
  // Bytes after "-h" and "-c" are ignored, so "-cxyz" and "-hh" still act as those options. Six
  // arguments remain as comparison strings, the empty one included, and "a\\tb" is stored with a
  // real tab.
  const std::vector<std::string_view> arguments = {"-h", "-cxyz", "-p4",   "-lID\\s=", "-x", "-F",
                                                   "--", "-",     "a\\tb", "",         "-hh"};
  RunSettings settings;
  ASSERT_EQ(parse(arguments, settings), ArgumentError::None);
  EXPECT_EQ(settings.row_mode, RowMode::Header);
  EXPECT_TRUE(settings.longest_run_wanted);
  EXPECT_EQ(settings.value_length, 4);
  EXPECT_EQ(settings.marker, "ID =");
  EXPECT_EQ(settings.patterns.strings,
            (std::vector<std::string>{"-x", "-F", "--", "-", "a\tb", ""}));
  EXPECT_EQ(settings.operand_count, 6);
}

TEST(ParseArguments, LaterValueOptionsReplaceEarlierOnes) {
  const std::vector<std::string_view> arguments = {"-p4", "-lA=", "-p8", "-lB="};
  RunSettings settings;
  ASSERT_EQ(parse(arguments, settings), ArgumentError::None);
  EXPECT_EQ(settings.value_length, 8);
  EXPECT_EQ(settings.marker, "B=");
}

TEST(ParseArguments, StopsAtTheFirstError) {
  const std::vector<std::string_view> arguments = {"A", "-f", "B", "-h"};
  RunSettings settings;
  EXPECT_EQ(parse(arguments, settings), ArgumentError::MissingFileName);
  // "A" was stored before the bare "-f" failed, and it stays stored. "B" and "-h" are not reached,
  // which is why the row mode is still Unset.
  EXPECT_EQ(settings.patterns.pattern_count(), 1);
  EXPECT_EQ(settings.row_mode, RowMode::Unset);
}

TEST(ParseArguments, TakesTwentyComparisonStringsAndRefusesTheTwentyFirst) {
  std::vector<std::string> strings;
  for (int i = 0; i < 21; ++i) {
    std::string string = "s";
    string += std::to_string(i);
    strings.push_back(string);
  }
  // These views point into `strings`, so that vector must be complete before they are made and
  // must outlive both parses.
  const std::vector<std::string_view> twenty(strings.begin(), strings.begin() + 20);
  const std::vector<std::string_view> twenty_one(strings.begin(), strings.end());
  RunSettings settings;
  EXPECT_EQ(parse(twenty, settings), ArgumentError::None);
  RunSettings too_many;
  EXPECT_EQ(parse(twenty_one, too_many), ArgumentError::TooManyPatterns);
}

TEST(ParseArguments, KeepsLongStringsWhole) {
  const std::string long_string(200, 'q');
  const std::string long_marker = "-l" + std::string(300, 'm');
  const std::vector<std::string_view> arguments = {long_string, long_marker};
  RunSettings settings;
  ASSERT_EQ(parse(arguments, settings), ArgumentError::None);
  EXPECT_EQ(settings.patterns.first(), long_string);
  EXPECT_EQ(settings.marker, std::string(300, 'm'));
}

}  // namespace
}  // namespace quillstone

namespace quillstone {
namespace {

// -p asks for values only with a marker to look for and a length that fits a slot.
TEST(CountRequest, CollectsValuesOnlyWithAUsableMarkerAndLength) {
  // An empty `values` with `usable` true means a plain count; `usable` false means that
  // count_request gives no request at all.
  struct Case {
    std::vector<std::string_view> arguments;
    bool usable;
    std::optional<ValueRequest> values;
  };
  // The length must lie from 1 to 16: 16 passes, while 17, -1 and a bare "-p" are refused. The
  // order of -p and -l does not matter.
  const Case cases[] = {
      {{"A"}, true, std::nullopt},
      {{"-lID="}, true, std::nullopt},
      {{"-lID=", "-p4"}, true, ValueRequest{"ID=", 4}},
      {{"-p16", "-lID="}, true, ValueRequest{"ID=", 16}},
      {{"-p4"}, false, std::nullopt},
      {{"-l", "-p4"}, false, std::nullopt},
      {{"-lID=", "-p"}, false, std::nullopt},
      {{"-lID=", "-p17"}, false, std::nullopt},
      {{"-lID=", "-p-1"}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    ASSERT_EQ(parse(c.arguments, settings), ArgumentError::None);
    const std::optional<CountRequest> request = count_request(settings);
    ASSERT_EQ(request.has_value(), c.usable) << c.arguments.back();
    // A refused request has nothing to look into, and dereferencing the empty optional below would
    // be undefined.
    if (!request) continue;
    ASSERT_EQ(request->values.has_value(), c.values.has_value()) << c.arguments.back();
    if (c.values) {
      EXPECT_EQ(request->values->marker, c.values->marker);
      EXPECT_EQ(request->values->length, c.values->length);
    }
  }
}

}  // namespace
}  // namespace quillstone
