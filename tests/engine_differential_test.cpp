// The block engine against the plain reference counter, over random and padded inputs,
// with every kernel this CPU runs and block sizes that put block edges everywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "count/block_counter.h"
#include "search/kernel.h"
#include "support/case_text.h"
#include "support/engine_count.h"
#include "support/reference_counter.h"

namespace quillstone {
namespace {

using testing::engine_count;
using testing::PlainCounts;
using testing::PlainOptions;
using testing::reference_count;
using testing::round_seed;
using testing::shown;
using testing::Way;

const std::size_t kBlockSizes[] = {1, 2, 31, 1023, 1024, 1025, 4096, kDefaultBlockSize};

void expect_engine_matches_reference(const std::string& input, const PlainOptions& options,
                                     const std::string& label) {
  const PlainCounts expected = reference_count(input, options);
  std::vector<Way> ways;
  for (const std::size_t block : kBlockSizes) ways.push_back({block});
  // Many small ranges put range joints on every kind of record, run and value edge.
  for (const std::size_t ranges : {2u, 7u, 40u}) ways.push_back({1023, ranges});
  ways.push_back({kDefaultBlockSize, 3});
  for (const SearchKernel* kernel : runnable_kernels()) {
    for (const Way way : ways) {
      const PlainCounts got = engine_count(input, options, way, *kernel);
      const std::string where = label + " kernel " + kernel->name + " block " +
                                std::to_string(way.block_size) + " ranges " +
                                std::to_string(way.ranges);
      ASSERT_EQ(got.totals, expected.totals) << where;
      ASSERT_EQ(got.max_run, expected.max_run) << where;
      ASSERT_EQ(got.value_count, expected.value_count) << where;
      ASSERT_EQ(got.values, expected.values) << where;
    }
  }
}

/// Line ends that make text slow to read when handled carelessly: runs of lone CRs, a CR
/// before every byte, lines without LF, lines of exactly and about a record's length.
std::string adversarial_line_ends(std::mt19937& random) {
  std::string text;
  switch (random() % 5) {
    case 0:
      text.append(1 + random() % 2500, '\r');
      break;
    case 1:
      for (std::size_t n = 1 + random() % 1200; n > 0; --n) text += "a\r";
      break;
    case 2:
      for (const char byte : std::string(random() % 2 ? "ERROR ID=A1\n" : "ERROR ID=A1\r\n")) {
        text += '\r';
        text += byte;
      }
      break;
    case 3:
      text.append(1 + random() % 3000, "aE\r"[random() % 3]);  // no LF
      break;
    default:
      text += '\n';
      text.append(1021 + random() % 5, 'a');
      text += random() % 2 ? "\n" : "\r\n";
      break;
  }
  return text;
}

/// Pieces that random inputs are made of: the strings searched for, line ends of every
/// kind, zero bytes, the end mark, Shift_JIS bytes with a 0x5C second byte, long runs.
std::string random_input(std::mt19937& random) {
  static const char* const kPieces[] = {
      "ERROR",     "ERR", "ROR", "ID=", "ID=A1", "ID=B22", "==",   "=",  "aa",     "a",
      "x",         " ",   "\n",  "\n",  "\n",    "\r\n",   "\r\n", "\r", "\r\r\n", "\x95\x5c",
      "\x83\x5cs",  // ソ, then s
      "W"};
  std::string input;
  const int pieces = static_cast<int>(random() % 400);
  for (int i = 0; i < pieces; ++i) {
    const unsigned pick = random() % 1000;
    if (pick < 4) {
      input += '\0';
    } else if (pick < 6) {
      input += '\x1a';
    } else if (pick < 15) {
      input.append(1000 + random() % 1100, "xa="[random() % 3]);  // around a record's length
    } else if (pick < 21) {
      input += adversarial_line_ends(random);
    } else {
      input += kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    }
  }
  return input;
}

/// What random options are drawn from: the strings and markers, and at most how many
/// strings a run gets.
struct OptionPool {
  std::vector<std::string> strings;
  int fewest_strings;
  int most_strings;
  std::vector<std::string> markers;
};

/// Up to 4 strings, among them the empty one, strings with an LF, which send the blocks to
/// the exact path, and strings with a CR, whose raw matches that end at a dropped CR the
/// blocks take off.
const OptionPool kFewStrings{{"ERROR", "aa", "a", "ID=", "x a", "=", "\x95\x5c", "W", "RO", "",
                              "R\nE", "\r", "\r\r", "A1\r", "\rE\rR", "R\r"},
                             0,
                             4,
                             {"ID=", "=", "==", "a", "\n", "\r", "1\r", "\rI"}};

/// Up to 20 strings at once, so that the one-pass engine fills its buckets: strings that
/// share windows, strings longer than the frame, 1 and 2 byte strings.
const OptionPool kManyStrings{{"ERROR",
                               "ERR",
                               "RROR",
                               "ROR",
                               "aa",
                               "a",
                               "ID=",
                               "ID=A",
                               "ID=A1",
                               "x a",
                               "=",
                               "==",
                               "\x95\x5c",
                               "W",
                               "RO",
                               "",
                               "s",
                               "ERROR ERROR ERROR",
                               "aaaaaaaaaaaaaaaaaaaaaaaa",
                               "ID=B22\r",
                               "xa=xa=xa=xa=xa=xa=",
                               "\r",
                               "\r\r",
                               "\rE\rR\rR"},
                              1,
                              20,
                              {"ID=", "=", "==", "a", "ERROR", "2\r"}};

/// Strings alike but for one byte, at their start, in their middle or at their end, or
/// breaking a period, for the inputs of random_alike_input.
const OptionPool kAlikeStrings{
    {"aaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaac", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
     "baaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaabaaaaaaaaaaa", "aaa", "a", "ab", "abababababababababc",
     "ababababababababababab", "babababababababababa", "aabaabaabaabaabaabaabx",
     "\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x82\xa0", "\x88\x9f\x88"},
    1,
    20,
    {"aab", "ab", "a", "b"}};

/// Long runs of one byte, of a short period and of one double-byte character, broken
/// now and then by another byte or a line end.
std::string random_alike_input(std::mt19937& random) {
  static const char* const kPeriods[] = {"a", "ab", "aab", "\x88\x9f"};
  std::string input;
  const int pieces = static_cast<int>(random() % 30);
  for (int i = 0; i < pieces; ++i) {
    const std::string_view period = kPeriods[random() % std::size(kPeriods)];
    const std::size_t length = random() % 4 == 0 ? 900 + random() % 1300 : random() % 80;
    for (std::size_t j = 0; j < length; ++j) input += period[j % period.size()];
    const unsigned pick = random() % 8;
    if (pick < 3) input += "bcx\x82"[random() % 4];
    if (pick == 3) input += '\n';
    if (pick == 4) input += "\r\n";
  }
  return input;
}

/// Strings of 6 letters or more over a, b, c and g, so that the one pass may test the low
/// nibbles of 6 bytes, for the inputs of random_few_letters_input; some are longer than
/// the frame, some share their first 12 letters.
const OptionPool kFewLetterStrings{
    {"abbaba", "baabab", "aaabbbab", "abababbbaa", "bbbbbb", "aabbaabbaabbaabbab",
     "aabbaabbaabbbbaaba", "abaabbbaabababbbaaababbbabaa", "cagacgtacgagt", "gattacagattaca",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"},
    1,
    20,
    {"ab", "ba", "c"}};

/// Text over two or four letters with a line end now and then, and the strings of
/// kFewLetterStrings put in here and there: every short window of them stands nearly
/// everywhere in it.
std::string random_few_letters_input(std::mt19937& random) {
  const std::string_view letters = random() % 2 ? "ab" : "acgt";
  std::string input;
  const std::size_t length = random() % 6000;
  for (std::size_t i = 0; i < length; ++i) {
    input += random() % 90 == 0 ? '\n' : letters[random() % letters.size()];
  }
  const std::vector<std::string>& strings = kFewLetterStrings.strings;
  for (int i = 0; i < 20 && !input.empty(); ++i)
    input.insert(random() % input.size(), strings[random() % strings.size()]);
  return input;
}

/// Numbers of 2 to 5 digits, a digit and a comma, and one of a letter whose low nibble the
/// digits share, for the inputs of random_numbers_input.
const OptionPool kNumberStrings{{"48", "64", "03", "31", "956", "262", "016", "6428", "1410",
                                 "1136", "76177", "54852", "60454", "7,", "P4", "4801"},
                                1,
                                20,
                                {",", "48", "ID="}};

/// A log of numbers: CR LF lines of comma-separated numbers of 1 to 8 digits, past the
/// one pass's input floor, with a letter now and then whose low nibble a digit has, which
/// the low nibbles of the digits let through.
std::string random_numbers_input(std::mt19937& random) {
  std::string input;
  const std::size_t length = 16384 + random() % 8000;
  while (input.size() < length) {
    for (auto n = 6 + random() % 7; n > 0; --n) {
      for (auto digits = 1 + random() % 8; digits > 0; --digits)
        input += random() % 400 == 0 ? static_cast<char>('P' + random() % 10)
                                     : static_cast<char>('0' + random() % 10);
      input += n > 1 ? "," : "\r\n";
    }
  }
  return input;
}

/// One-byte strings, counted apart from the others, beside a few longer ones: a lone CR,
/// whose matches before an LF read as nothing, and bytes that also stand second in a
/// double-byte character of random_punctuated_input.
const OptionPool kOneByteStrings{{",", ".", ":", "0", "1", "9", "-", "/", "[", "]", "\x5c", "\xa0",
                                  "=", "a", "\r", "12", "ID=", "ERROR", "\x95\x5c"},
                                 1,
                                 20,
                                 {"ID=", "=", "1"}};

/// random_input with times, numbers, brackets and double-byte characters put in here and
/// there, for the strings of kOneByteStrings.
std::string random_punctuated_input(std::mt19937& random) {
  static const char* const kPieces[] = {
      "12:30:05", "[1]", "0,5.", "-/", "\x82\xa0\x82\xa2", "\x95\x5c\x8e\xa6", "\x81\x5b"};
  std::string input = random_input(random);
  for (int i = static_cast<int>(random() % 300); i > 0; --i) {
    const std::size_t at = input.empty() ? 0 : random() % input.size();
    input.insert(at, kPieces[random() % std::size(kPieces)]);
  }
  return input;
}

PlainOptions random_options(std::mt19937& random, const OptionPool& pool) {
  PlainOptions options;
  const int count = pool.fewest_strings +
                    static_cast<int>(random() % (pool.most_strings - pool.fewest_strings + 1));
  for (int i = 0; i < count; ++i) {
    options.patterns.push_back(pool.strings[random() % pool.strings.size()]);
  }
  options.longest_run = random() % 2 == 0;
  options.values = random() % 2 == 0;
  if (options.values) {
    options.marker = pool.markers[random() % pool.markers.size()];
    options.value_length = 1 + static_cast<int>(random() % 16);
  }
  return options;
}

/// A failed round as it shows itself: what rebuilds it (its seed, and its round when the
/// test has rounds), its options and its text.
std::string describe_round(std::uint32_t seed, int round, const PlainOptions& options,
                           const std::string& input) {
  std::string out = "seed " + std::to_string(seed) +
                    (round >= 0 ? " round " + std::to_string(round) : std::string()) + " strings " +
                    shown(options.patterns);
  if (options.longest_run) out += " -c";
  if (options.values)
    out += " marker " + shown(options.marker) + " -p" + std::to_string(options.value_length);
  return out + " text (" + std::to_string(input.size()) + " bytes) " + shown(input);
}

/// Rounds of inputs from `make_input` with options from `pool`, each round from its own
/// seed.
void expect_random_rounds_match(std::uint32_t seed, int rounds, const OptionPool& pool,
                                std::string (*make_input)(std::mt19937&) = random_input) {
  for (int round = 0; round < rounds; ++round) {
    std::mt19937 random(round_seed(seed, round));
    const std::string input = make_input(random);
    const PlainOptions options = random_options(random, pool);
    expect_engine_matches_reference(input, options, describe_round(seed, round, options, input));
  }
}

TEST(EngineAgainstReference, RandomInputsManyStrings) {
  expect_random_rounds_match(1212, 150, kManyStrings);
}

TEST(EngineAgainstReference, RandomRunsWithStringsAlikeButForOneByte) {
  expect_random_rounds_match(1717, 100, kAlikeStrings, random_alike_input);
}

TEST(EngineAgainstReference, RandomTextsOfAFewLetters) {
  expect_random_rounds_match(2626, 60, kFewLetterStrings, random_few_letters_input);
}

// One to three strings of 12 letters or more over a few letters, in inputs past the one
// pass's input floor: the one pass takes them below its switch where its long windows
// serve.
TEST(EngineAgainstReference, RandomTextsOfAFewLettersFewLongStrings) {
  static const OptionPool kLongStrings{
      {"aabbaabbaabbaabbab", "aabbaabbaabbbbaaba", "abaabbbaabababbbaaababbbabaa", "cagacgtacgagt",
       "gattacagattaca", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"},
      1,
      3,
      {"ab", "ba", "c"}};
  constexpr std::uint32_t kSeed = 2727;
  for (int round = 0; round < 20; ++round) {
    std::mt19937 random(round_seed(kSeed, round));
    std::string input;
    while (input.size() < 20000) input += random_few_letters_input(random);
    const PlainOptions options = random_options(random, kLongStrings);
    expect_engine_matches_reference(input, options, describe_round(kSeed, round, options, input));
  }
}

TEST(EngineAgainstReference, RandomLogsOfNumbers) {
  expect_random_rounds_match(3131, 20, kNumberStrings, random_numbers_input);
}

TEST(EngineAgainstReference, RandomInputsWithOneByteStrings) {
  expect_random_rounds_match(3131, 150, kOneByteStrings, random_punctuated_input);
}

TEST(EngineAgainstReference, RandomInputs) {
  expect_random_rounds_match(20101203, 300, kFewStrings);
}

// One string and neither -c nor values: the blocks count it in the scan of their shape,
// over inputs long enough for many spans, with every kind of line and byte between them.
TEST(EngineAgainstReference, RandomInputsOneStringAlone) {
  static const char* const kStrings[] = {"ERROR", "a", "aa", "ID=A1", "\x95\x5c", "x a", "=="};
  constexpr std::uint32_t kSeed = 404;
  for (int round = 0; round < 60; ++round) {
    std::mt19937 random(round_seed(kSeed, round));
    std::string input;
    for (int part = 0; part < 6; ++part) input += random_input(random);
    PlainOptions options;
    options.patterns.push_back(kStrings[random() % std::size(kStrings)]);
    expect_engine_matches_reference(input, options, describe_round(kSeed, round, options, input));
  }
}

// Fixed lines moved along by padding, so that each match, line end and CR LF pair falls
// before, on and after every block edge and every 1024-byte record edge.
TEST(EngineAgainstReference, PaddedInputs) {
  const std::string body = "ERROR ID=A001\r\nERROR ERROR ID=B002\r\nWARN ID=A001\n" +
                           std::string(1030, 'a') + "ERROR\r\n" + std::string(2045, 'x') +
                           "ID=Z9\r\n";
  const PlainOptions options{{"ERROR", "aa", "ID=A"}, true, true, "ID=", 4};
  for (std::size_t pad = 0; pad < 40; ++pad) {
    const std::string input = std::string(pad, 'a') + body + std::string(pad % 7, 'x');
    expect_engine_matches_reference(input, options, "pad " + std::to_string(pad));
  }
  // Twenty strings, so that every kernel's one-pass engine counts them at every offset.
  const PlainOptions many{{"ERROR",
                           "aa",
                           "ID=A",
                           "a",
                           "ERR",
                           "RROR",
                           "A001\r",
                           "x",
                           "xa",
                           "=",
                           "ID=",
                           "B002",
                           "WARN",
                           "xxxxxxxxxxxxxxxxxxxxxxxxx",
                           "aaaaaaaaaaaaaaaaa",
                           "ERROR ERROR",
                           "Z9",
                           "R",
                           "D=A0",
                           "aaERROR"},
                          true,
                          true,
                          "ID=",
                          4};
  for (std::size_t pad = 0; pad < 40; ++pad) {
    const std::string input = std::string(pad, 'a') + body + std::string(pad % 7, 'x');
    expect_engine_matches_reference(input, many, "many pad " + std::to_string(pad));
  }
  for (const std::size_t edge : {1023u, 1024u, 4096u}) {
    for (std::size_t pad = edge - 20; pad < edge + 20; ++pad) {
      std::string input = std::string(pad, 'x') + "\r\n" + body;
      expect_engine_matches_reference(input, options, "edge pad " + std::to_string(pad));
    }
  }
}

// Inputs shaped against the reading of line ends: long stretches without an LF, which
// every range cut small must hand on to the range before it, CR bytes alone, a CR before
// every byte, and lines of exactly and about a record's length with matches at its edge.
TEST(EngineAgainstReference, AdversarialLineEnds) {
  const auto repeated = [](const std::string& unit, std::size_t size) {
    std::string text;
    while (text.size() < size) text += unit;
    text.resize(size);
    return text;
  };
  std::string cr_before_each;
  for (const char byte : repeated("ERROR ID=A1 x\n", 3000)) {
    cr_before_each += '\r';
    cr_before_each += byte;
  }
  std::string record_edges;
  for (std::size_t parity = 0; parity < 2; ++parity) {
    for (std::size_t length = 1018; length < 1030; ++length) {
      // ERROR ends the line, crossing the cut into a second record once the line is long.
      record_edges += repeated("a", length - 5) + "ERROR" + (length % 2 == parity ? "\n" : "\r\n");
    }
  }
  // Lines of exactly a record's length one after another, some ending in CR LF, with
  // matches at both their edges and across their line ends, and markers at their ends.
  std::string exact_records;
  const char* const line_ends[] = {"aERRO", "xID=", "ID=A", "a="};
  for (std::size_t line = 0; line < 40; ++line) {
    const std::string start = line % 5 == 4 ? "RROR x" : "RROR ERROR ";
    const std::string end = line_ends[line % 4];
    exact_records += start;
    exact_records += repeated("ID=A1 x", 1024 - start.size() - end.size());
    exact_records += end;
    exact_records += line % 3 ? "\n" : "\r\n";
  }
  // Lines cut once and twice, each moved along by a byte, so that the strings cross every
  // cut at every split, and end in a string that crosses the last cut up to the line end.
  std::string cut_lines;
  for (std::size_t line = 0; line < 12; ++line) {
    const std::size_t length = (line % 2 ? 2046 : 1026) + line;
    const std::string pad(line % 6, 'x');
    cut_lines +=
        pad + repeated("aERROR", length - pad.size() - 5) + "ERROR" + (line % 3 ? "\r\n" : "\n");
  }
  const struct {
    const char* name;
    std::string input;
  } inputs[] = {
      {"cr_only", repeated("\r", 9000)},
      {"a_cr_repeated", repeated("a\r", 9000)},
      {"cr_before_every_byte", cr_before_each},
      {"cr_cr_lf", repeated("ERROR\rID=A1\r\r\nx\r\n\r\r\r\n", 9000)},
      {"without_lf", repeated("ERROR ID=A1 \r", 9000)},
      {"one_lf_among_many_cuts", repeated("ERROR\r", 4000) + "\n" + repeated("aERROR", 5000)},
      {"lf_at_the_end_only", repeated("ERROR ID=B2 ", 8999) + "\n"},
      {"lines_around_a_record", record_edges},
      {"lines_of_a_record", exact_records},
      {"lines_cut_once_and_twice", cut_lines},
  };
  const PlainOptions option_sets[] = {
      {{"ERROR"}, true, false, "", 0},
      {{"ERROR", "\r", "a\r", "\rE", "RE"}, true, true, "ID=", 2},
      {{"aERROR", "ERROR", "a", "aa", "\r\r", "ID=", "R E", "A1", "x", "=", "RROR"},
       true,
       true,
       "=",
       3},
      // String 1 and the marker end in a CR, which a match may share with an LF after it.
      {{"1\r", "\r", "\r\r", "\rE\rR", "R\r"}, true, true, "A1\r", 2},
      {{"\r", "\rx", "A1\r\r", "ERROR", "\r\r", "a\r", "\rR", "1", "O", "=A"}, true, true, "\r", 1},
      // Neither -c nor a marker: the lines of a record's length are counted as lines.
      {{"aERROR", "ERROR", "a", "aa", "ID=", "RROR", "x", "ERRO", "1 x"}, false, false, "", 0},
      // The same string twice, and strings longer than a frame, crossing cuts.
      {{"ERROR", "RORaERRORaE", "ERROR", "RaERRORaERRORaERRORaE", "Ra", "aERROR"},
       false,
       false,
       "",
       0},
      // A string longer than a record, which the records can never hold.
      {{"ERROR", repeated("aERROR", 1030), "RaE"}, false, false, "", 0},
      // Only empty strings beside the marker: the one pass has no string to search.
      {{"", ""}, false, true, "ID=", 2},
      // One string alone, counted in the scan of the blocks' shape.
      {{"ERROR"}, false, false, "", 0},
      // One string alone that ends in a CR, which the CR before an LF must not match.
      {{"x\r"}, false, false, "", 0},
  };
  for (const auto& input : inputs) {
    for (std::size_t k = 0; k < std::size(option_sets); ++k) {
      expect_engine_matches_reference(input.input, option_sets[k],
                                      std::string(input.name) + " options " + std::to_string(k));
    }
  }
}

// Lines of one letter, where every line holds string 1 and the run is followed a step of
// 64 positions at a time: the line that breaks the run is put where tiles, steps, blocks
// and ranges meet, and at the text's ends; alone and with enough strings for the one pass.
TEST(EngineAgainstReference, OneLetterLinesBrokenWhereTilesAndRangesMeet) {
  const std::string unit = "a\r\n";
  constexpr std::size_t kLines = 14000;  // about 41 KiB: two tiles of 16 KiB, five of 8 KiB
  const std::size_t breaks[] = {0, 63, 64, 2730, 5461, 5462, 8191, 8192, 10922, kLines - 1};
  const PlainOptions alone{{"a"}, true, false, "", 0};
  const PlainOptions many{{"a", "aa", "b", "\r", "x"}, true, false, "", 0};
  for (const bool without_last_lf : {false, true}) {
    for (const std::size_t broken : breaks) {
      for (const char* const breaking : {"b\r\n", "\n"}) {
        std::string input;
        for (std::size_t line = 0; line < kLines; ++line) input += line == broken ? breaking : unit;
        if (without_last_lf) input.resize(input.size() - 2);
        for (const PlainOptions& options : {alone, many}) {
          expect_engine_matches_reference(input, options,
                                          "break at line " + std::to_string(broken) + " " +
                                              shown(breaking) + " without last LF " +
                                              std::to_string(without_last_lf) + " strings " +
                                              shown(options.patterns));
        }
      }
    }
  }
  // One run through every range and block.
  std::string input;
  for (std::size_t line = 0; line < kLines; ++line) input += unit;
  expect_engine_matches_reference(input, alone, "no break");
  expect_engine_matches_reference(input, many, "no break, many strings");
}

/// Value `number` of `length` bytes: letters for the number at the value's start when it
/// is even, at its end when odd, so that values of 9 bytes or more also differ in their
/// second word alone.
std::string numbered_value(int number, std::size_t length) {
  std::string value(length, 'v');
  const std::size_t at = number % 2 == 0 || length < 3 ? 0 : length - 3;
  for (std::size_t k = 0; k < 3 && at + k < length; ++k, number /= 26)
    value[at + k] = static_cast<char>('a' + number % 26);
  return value;
}

/// `rounds` times over, a line for each of the values `first` to `first + count - 1`,
/// with ERROR on every other line.
std::string value_lines(int first, int count, int rounds, std::size_t length) {
  std::string lines;
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < count; ++k)
      lines += std::string(k % 2 ? "ERROR" : "INFO") + " ID=" + numbered_value(first + k, length) +
               " ok\r\n";
  }
  return lines;
}

// The value table at the edge of its 30 slots: once they are taken no later value
// changes it, so the blocks stop looking values up there, and each range stops at its
// own 30; the first 30 distinct values of the file must still be the ones listed, and
// values that take no slot (a first byte of zero, past the line's end) must still be
// left out before the cap as after it. Every block size, kernel and range cut.
TEST(EngineAgainstReference, ValuesAtTheEdgeOfTheTable) {
  struct CapCase {
    const char* name;
    std::string (*input)(std::size_t length);
    std::int64_t value_count;
  };
  const CapCase cases[] = {
      {"29 values", [](std::size_t n) { return value_lines(0, 29, 3, n); }, 29},
      {"30 values", [](std::size_t n) { return value_lines(0, 30, 3, n); }, 30},
      {"31 values", [](std::size_t n) { return value_lines(0, 31, 3, n); }, 30},
      {"a 31st value late, the first 30 around it",
       [](std::size_t n) {
         return value_lines(0, 30, 2, n) + value_lines(30, 1, 1, n) + value_lines(0, 30, 1, n);
       },
       30},
      {"the 30th value in the last line, without LF",
       [](std::size_t n) { return value_lines(0, 29, 2, n) + "ID=" + numbered_value(29, n); }, 30},
      {"no value at a zero byte or the input's end, after the cap",
       [](std::size_t n) {
         const std::string zero(1, '\0');
         return value_lines(0, 30, 1, n) + "ID=" + zero + "ID=x\r\nERROR ID=" + zero + "\r\n" +
                value_lines(30, 5, 1, n) + "x ID=";
       },
       30},
      {"no value at a zero byte before the cap, then the 30th and 31st",
       [](std::size_t n) {
         std::string input;
         for (int k = 0; k < 29; ++k)
           input += value_lines(k, 1, 1, n) + "ERROR ID=" + '\0' + "\r\n";
         return input + value_lines(29, 2, 1, n);
       },
       30},
      {"a value into its line's end as the 30th",
       [](std::size_t n) {
         return value_lines(0, 29, 1, n) + "ERROR ID=ab\r\nID=ab\n" + value_lines(29, 3, 1, n);
       },
       30},
      {"values that end at the CR before their line's LF, at the edge",
       [](std::size_t n) {
         std::string input = value_lines(0, 28, 1, n);
         for (int k = 40; k < 44; ++k) input += "ID=" + numbered_value(k, n - 1) + "\r\n";
         return input + value_lines(28, 2, 1, n);
       },
       30},
      {"values with TAB, lone CR and CR CR LF at the edge",
       [](std::size_t n) {
         return value_lines(0, 28, 1, n) + "ID=\tq" + numbered_value(40, n) + "\r\nID=q\rq" +
                numbered_value(41, n) + "\r\nID=q\r\r\n" + value_lines(28, 4, 1, n);
       },
       30},
  };
  const std::vector<std::vector<std::string>> string_sets = {
      {"ID="}, {"ERROR", "ID="}, {"ERROR", "INFO", "ok", "ID=", "\r"}};
  for (const CapCase& c : cases) {
    for (const std::size_t length : {4u, 8u, 9u, 16u}) {
      const std::string input = c.input(length);
      for (const auto& strings : string_sets) {
        for (const bool runs : {false, true}) {
          const PlainOptions options{strings, runs, true, "ID=", static_cast<int>(length)};
          const std::string label =
              std::string(c.name) + ", " + describe_round(0, -1, options, input);
          ASSERT_EQ(reference_count(input, options).value_count, c.value_count) << label;
          expect_engine_matches_reference(input, options, label);
        }
      }
    }
  }
}

// Blocks of the production size, with text long enough to cross several of them.
TEST(EngineAgainstReference, LargeInput) {
  std::mt19937 random(7);
  std::string input;
  while (input.size() < 3 * kDefaultBlockSize) input += random_input(random);
  std::erase(input, '\x1a');  // one would end the input early; put one near the end instead
  input.insert(input.size() - 100, 1, '\x1a');
  const PlainOptions options{{"ERROR", "a", "ID=B", "=="}, true, true, "ID=", 3};
  const PlainCounts expected = reference_count(input, options);
  for (const SearchKernel* kernel : runnable_kernels()) {
    for (const Way way : {Way{1023}, Way{65536}, Way{kDefaultBlockSize}, Way{4096, 5},
                          Way{kDefaultBlockSize, 16}}) {
      EXPECT_EQ(engine_count(input, options, way, *kernel), expected)
          << "kernel " << kernel->name << " block " << way.block_size << " ranges " << way.ranges
          << ", " << describe_round(7, -1, options, input);
    }
  }
}

}  // namespace
}  // namespace quillstone
