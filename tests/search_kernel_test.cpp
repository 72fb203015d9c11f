// Each kernel against the expected positions and against its scalar twin. Every kernel
// is a test of its own, skipped, and said so, where this CPU lacks its instructions, so
// that a run shows which widths it tested (under wine, the MinGW build of each).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "search/kernel.h"
#include "support/case_text.h"

namespace quillstone {
namespace {

/// Every kernel there is, by name, whether or not this CPU runs it.
const char* const kKernelNames[] = {"scalar",        "scalar-one-pass", "sse2",           "avx2",
                                    "avx2-one-pass", "avx512",          "avx512-one-pass"};

/// The plain scalar kernel, which every CPU runs: the twin the others are checked against.
const SearchKernel& scalar_kernel() { return *runnable_kernels().front(); }

/// A test of one kernel, skipped where this CPU does not run it.
class EachKernel : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const SearchKernel* kernel : runnable_kernels()) {
      if (std::string_view(kernel->name) == GetParam()) kernel_ = kernel;
    }
    if (kernel_ == nullptr) GTEST_SKIP() << GetParam() << ": this CPU (or build) lacks it";
  }
  const SearchKernel* kernel_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Kernels, EachKernel, ::testing::ValuesIn(kKernelNames),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

struct Seed {
  std::string haystack;
  std::string needle;
  std::vector<std::uint32_t> positions;
};

const Seed kSeeds[] = {
    {"zza", "a", {2}},
    {"aaaa", "aa", {0, 1, 2}},
    {"ERROR ERROR", "ERROR", {0, 6}},
    {"ERRO", "ERROR", {}},
    {"abcabcab", "abcab", {0, 3}},
    {"\x95\x5c\x8e\xa6", "\x5c\x8e", {1}},
    {std::string("a\0b\0a", 5), std::string("\0a", 2), {3}},
    {"xyzzyx", "zz", {2}},
    {"2026/12/01 2026/12/0 2026/12/01", "2026/12/0", {0, 11, 21}},
    {"aaaaaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaaa", {0, 1, 2}},
    {"0123456789abcdefg 0123456789abcdefG", "0123456789abcdefg", {0}},
    {"user=u99999 user=u99998 user=u9999", "user=u9999", {0, 12, 24}},
};

TEST_P(EachKernel, FindsEveryMatchAtEveryOffset) {
  const SearchKernel* const kernel = kernel_;
  for (const Seed& seed : kSeeds) {
    for (std::size_t front = 0; front < 70; ++front) {
      for (const std::size_t back : {0u, 1u, 31u, 33u}) {
        const std::string text = std::string(front, '.') + seed.haystack + std::string(back, '.');
        // Rare positions chosen on the text itself, and on an unhelpful sample; each
        // confirmed as a frequent needle and as a rare one.
        for (const auto& [sample, frequent] :
             {std::pair{text, false}, std::pair{text, true}, std::pair{std::string("zzzz"), false},
              std::pair{std::string("zzzz"), true}}) {
          NeedleSearch needle = prepare_needle(seed.needle, sample);
          needle.frequent = frequent;
          std::vector<std::uint32_t> expected;
          for (const auto p : seed.positions)
            expected.push_back(p + static_cast<std::uint32_t>(front));
          // Readable bytes past the text, holding the needle itself, must not count.
          const std::string readable = text + seed.needle + seed.needle + std::string(100, '.');
          for (const std::size_t room : {text.size(), readable.size()}) {
            std::vector<std::uint32_t> found(text.size() + 1);
            const std::size_t count =
                kernel->find_matches(readable.data(), text.size(), room, needle, found.data());
            found.resize(count);
            ASSERT_EQ(found, expected) << kernel->name << " needle " << seed.needle << " front "
                                       << front << " room " << room << " frequent " << frequent;
            ASSERT_EQ(kernel->find_matches(readable.data(), text.size(), room, needle, nullptr),
                      count);
          }
        }
      }
    }
  }
}

TEST_P(EachKernel, ShapeFindsSpecialBytesLineEndsAndLongLines) {
  const SearchKernel* const kernel = kernel_;
  for (std::size_t at = 0; at < 200; ++at) {
    std::string text(260, 'x');
    text[3] = '\n';
    for (const char special : {'\0', '\x1a'}) {
      std::string with_special = text;
      with_special[at] = special;
      const BlockShape shape =
          kernel->scan_shape(with_special.data(), with_special.size(), kLongLine);
      EXPECT_EQ(shape.first_special, at) << kernel->name;
      EXPECT_EQ(shape.after_last_lf, at > 3 ? 4u : 0u) << kernel->name << " at " << at;
      EXPECT_EQ(shape.long_line_start, with_special.size()) << kernel->name;
    }
  }
  // A line of exactly 1023 bytes is fine; 1024 bytes before the LF make a long line, or
  // 1025 where the scan is asked to take lines as long from there.
  for (std::size_t start = 0; start < 70; ++start) {
    for (const auto& [length, long_line] :
         {std::pair{1023u, kLongLine}, std::pair{1024u, kLongLine}, std::pair{1024u, kLongLine + 1},
          std::pair{1025u, kLongLine + 1}}) {
      const std::string text = std::string(start, '\n') + std::string(length, 'x') + "\nab\n";
      const BlockShape shape = kernel->scan_shape(text.data(), text.size(), long_line);
      EXPECT_EQ(shape.first_special, text.size()) << kernel->name;
      if (length < long_line) {
        EXPECT_EQ(shape.long_line_start, text.size()) << kernel->name << " start " << start;
        EXPECT_EQ(shape.after_last_lf, text.size()) << kernel->name << " start " << start;
      } else {
        EXPECT_EQ(shape.long_line_start, start) << kernel->name << " start " << start;
        EXPECT_EQ(shape.after_last_lf, start) << kernel->name << " start " << start;
      }
    }
  }
}

// The vector shape scans against the scalar one on random texts: short lines, lines of
// half a span to a record and just past it (LF-free spans between lines), long lines, now
// and then a special byte, so that windows of every kind follow each other.
TEST_P(EachKernel, ShapeScansAgreeWithTheScalarTwin) {
  const SearchKernel* const kernel = kernel_;
  for (int round = 0; round < 2000; ++round) {
    std::mt19937 random(testing::round_seed(42, round));
    std::string text;
    const int lines = static_cast<int>(random() % 40);
    for (int i = 0; i < lines; ++i) {
      const unsigned kind = random() % 10;
      const std::size_t length = kind == 0   ? 1000 + random() % 1100
                                 : kind <= 2 ? 500 + random() % 540
                                             : random() % 120;
      text.append(length, 'x');
      if (length > 0 && random() % 200 == 0)
        text[text.size() - 1 - random() % length] = random() % 2 ? '\0' : '\x1a';
      if (random() % 8 != 0) text += '\n';
    }
    const std::size_t long_line = kLongLine + round % 2;
    const BlockShape expected = scalar_kernel().scan_shape(text.data(), text.size(), long_line);
    const BlockShape got = kernel->scan_shape(text.data(), text.size(), long_line);
    const std::string where = std::string(kernel->name) + " seed 42 round " +
                              std::to_string(round) + " long from " + std::to_string(long_line) +
                              " text " + testing::shown(text);
    ASSERT_EQ(got.first_special, expected.first_special) << where;
    ASSERT_EQ(got.long_line_start, expected.long_line_start) << where;
    ASSERT_EQ(got.after_last_lf, expected.after_last_lf) << where;
  }
}

// A long line that stops the windows, then a special byte or an LF at every offset of
// the steps that go through it and past it, against the scalar twin, with lines long from
// 1024 bytes and from 1025.
TEST_P(EachKernel, ShapeScansAgreeAtEveryOffsetAfterALongLine) {
  const SearchKernel* const kernel = kernel_;
  for (const auto& [long_length, long_line] :
       {std::pair{1023u, kLongLine}, std::pair{1024u, kLongLine}, std::pair{1500u, kLongLine},
        std::pair{1024u, kLongLine + 1}, std::pair{1025u, kLongLine + 1}}) {
    for (const char odd : {'\0', '\x1a', '\n'}) {
      for (std::size_t offset = 0; offset < 1400; offset += 7) {
        std::string text = std::string(70, 'a') + "\n" + std::string(600, 'b') + "\n";
        text += std::string(long_length, 'c') + "\n";
        text += std::string(90, 'd') + "\n" + std::string(900, 'e');
        const std::size_t at = 600 + offset;
        if (at < text.size()) text[at] = odd;
        const BlockShape expected = scalar_kernel().scan_shape(text.data(), text.size(), long_line);
        const BlockShape got = kernel->scan_shape(text.data(), text.size(), long_line);
        const std::string where = std::string(kernel->name) + " line " +
                                  std::to_string(long_length) + " long from " +
                                  std::to_string(long_line) + " at " + std::to_string(at);
        ASSERT_EQ(got.first_special, expected.first_special) << where;
        ASSERT_EQ(got.long_line_start, expected.long_line_start) << where;
        ASSERT_EQ(got.after_last_lf, expected.after_last_lf) << where;
      }
    }
  }
}

// The plain-lines count of every kernel that has one against its scalar twin, and the
// twin against what plain lines are: random lines short, of half a span to a record and
// long, with now and then a zero byte or an end mark, and needles that match often, seldom
// or in long runs, confirmed as frequent and as rare needles.
TEST_P(EachKernel, PlainLinesCountsAgreeWithTheScalarTwin) {
  const SearchKernel* const kernel = kernel_;
  if (kernel->count_in_plain_lines == nullptr)
    GTEST_SKIP() << kernel->name << " has no plain-lines count";
  static const char* const kNeedles[] = {
      "ERROR", "E", "RO", "a", "ab", "x=", "\r\n", "aaaaaaaaaaaaaaaaaaa", "0123456789abcdefgh",
      "ER"};
  static const char* const kWords[] = {"ERROR", "RO", "ab", "x=", "a", "0123456789abcdefgh", " "};
  constexpr std::uint32_t kSeed = 31;
  for (int round = 0; round < 600; ++round) {
    std::mt19937 random(testing::round_seed(kSeed, round));
    std::string text;
    for (int line = static_cast<int>(random() % 60); line > 0; --line) {
      const unsigned kind = random() % 20;
      const std::size_t length = kind == 0   ? 1000 + random() % 2000
                                 : kind == 1 ? 400 + random() % 640
                                             : random() % 130;
      const std::size_t start = text.size();
      while (text.size() - start < length) {
        text += random() % 3 ? std::string(kWords[random() % std::size(kWords)])
                             : std::string(1 + random() % 40, 'a');
      }
      if (random() % 150 == 0)
        text[start + random() % (text.size() - start)] = random() % 2 ? '\0' : '\x1a';
      text += random() % 2 ? "\r\n" : "\n";
    }
    for (const bool frequent : {false, true}) {
      NeedleSearch needle = prepare_needle(kNeedles[random() % std::size(kNeedles)], text);
      needle.frequent = frequent;
      const PlainLinesCount expected =
          count_in_plain_lines_scalar(text.data(), text.size(), needle);
      const std::string where = "seed " + std::to_string(kSeed) + " round " +
                                std::to_string(round) + " needle " + testing::shown(needle.bytes) +
                                " frequent " + std::to_string(frequent) + " text (" +
                                std::to_string(text.size()) + " bytes) " + testing::shown(text);
      // The lines it passes are plain: whole, short, without a special byte.
      const std::string_view lines = std::string_view(text).substr(0, expected.lines_end);
      ASSERT_TRUE(lines.empty() || lines.back() == '\n') << where;
      ASSERT_EQ(lines.find_first_of(std::string_view("\0\x1a", 2)), std::string_view::npos)
          << where;
      std::size_t line_start = 0;
      for (auto lf = lines.find('\n'); lf != std::string_view::npos;
           lf = lines.find('\n', lf + 1)) {
        ASSERT_LT(lf - line_start, kLongLine) << where;
        line_start = lf + 1;
      }
      std::size_t matches = 0;
      for (auto hit = text.find(needle.bytes); hit < expected.lines_end;
           hit = text.find(needle.bytes, hit + 1))
        ++matches;
      ASSERT_EQ(expected.matches, matches) << where;
      const PlainLinesCount got = kernel->count_in_plain_lines(text.data(), text.size(), needle);
      ASSERT_EQ(got.lines_end, expected.lines_end) << kernel->name << " " << where;
      ASSERT_EQ(got.matches, expected.matches) << kernel->name << " " << where;
    }
  }
}

// The one-byte count of every kernel against each needle's bytes counted one by one: needle
// sets of 1 to 21 bytes, tallied and in classes of up to 8 needles (bytes with the top bit
// set, the second byte of a double-byte character, 0x00) over texts at every offset and of
// every length around whole registers, and over texts long enough for a tally to be
// summed and for every bit plane, made of one needle's byte, where a counter that wrapped
// would show.
TEST_P(EachKernel, OneByteCountsAgreeWithEachByteCountedAlone) {
  static const std::string kSets[] = {"a",
                                      ",.:0123456789-/()[]=\x5c",
                                      "\x5c",
                                      "ab",
                                      ",.:",
                                      std::string("\x81\xff\0a", 4),
                                      "01234567",
                                      "012345678",
                                      "0123456789",
                                      "0123456789abcdefg",
                                      ",.:0123456789-/()[]=x"};
  const auto expect_counts = [&](std::string_view text, const ByteNeedles& needles,
                                 const std::string& where) {
    std::vector<std::uint64_t> got(needles.bytes.size() + 1, 7);
    // In memory of its own size, where the sanitizer builds see any read past it.
    const auto exact = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), exact.get());
    kernel_->count_bytes(exact.get(), text.size(), needles, got.data());
    for (std::size_t i = 0; i < needles.bytes.size(); ++i) {
      const auto alone =
          static_cast<std::uint64_t>(std::count(text.begin(), text.end(), needles.bytes[i]));
      ASSERT_EQ(got[i], 7 + alone) << kernel_->name << " needle " << i << " " << where;
    }
    ASSERT_EQ(got.back(), 7u) << kernel_->name << " " << where;  // counts only its own
  };
  constexpr std::uint32_t kSeed = 57;
  std::mt19937 random(kSeed);
  for (const std::string& bytes : kSets) {
    const ByteNeedles needles = prepare_byte_needles(bytes);
    // Needle bytes and others, at random: one text the offsets and lengths are cut from.
    std::string pool;
    for (std::size_t i = 0; i < 400; ++i)
      pool += random() % 3 ? bytes[random() % bytes.size()] : static_cast<char>(random());
    for (std::size_t front = 0; front < 64; ++front) {
      for (std::size_t size = 0; size + front <= pool.size(); size += size < 140 ? 1 : 61) {
        expect_counts(std::string_view(pool).substr(front, size), needles,
                      "set " + testing::shown(bytes) + " seed " + std::to_string(kSeed) +
                          " front " + std::to_string(front) + " size " + std::to_string(size) +
                          " text " + testing::shown(pool.substr(front, size)));
      }
    }
    // Texts of many registers, each its own: where every register were alike, adding one
    // twice and another never would not show.
    for (const std::size_t size : {1024u, 2047u, 4133u, 20000u}) {
      std::string text;
      for (std::size_t i = 0; i < size; ++i)
        text += random() % 3 ? bytes[random() % bytes.size()] : static_cast<char>(random());
      expect_counts(text, needles,
                    "set " + testing::shown(bytes) + " seed " + std::to_string(kSeed) + " size " +
                        std::to_string(size) + " text " + testing::shown(text));
    }
    for (const std::size_t size : {255u * 64, 255u * 64 + 1, 256u * 64, 70000u}) {
      expect_counts(std::string(size, bytes[0]), needles,
                    "set " + testing::shown(bytes) + " one byte, size " + std::to_string(size));
    }
  }
}

/// The line runs as the plain line-by-line model gives them: the lines of
/// [0, lines_end), each ending at its LF, the last left open; a line holds the needle
/// when a match lying in [0, size) starts in it.
LineRuns line_runs_by_lines(std::string_view text, std::size_t lines_end, std::string_view needle,
                            LineRuns runs) {
  std::size_t start = 0;
  while (start < lines_end) {
    const std::size_t lf = text.substr(0, lines_end).find('\n', start);
    const std::size_t line_end = lf == std::string_view::npos ? lines_end : lf + 1;
    const std::size_t hit = text.find(needle, start);
    const bool holds = runs.open_line_holds || hit < line_end;
    if (lf == std::string_view::npos) {
      runs.open_line_holds = holds;
    } else {
      runs.end_line(holds);
    }
    start = line_end;
  }
  return runs;
}

bool same_runs(const LineRuns& a, const LineRuns& b) {
  return a.current == b.current && a.longest == b.longest && a.leading == b.leading &&
         a.broken == b.broken && a.open_line_holds == b.open_line_holds;
}

std::string shown_runs(const LineRuns& runs) {
  return "{current " + std::to_string(runs.current) + " longest " + std::to_string(runs.longest) +
         " leading " + std::to_string(runs.leading) + " broken " + std::to_string(runs.broken) +
         " open " + std::to_string(runs.open_line_holds) + "}";
}

// The line runs of each kernel against the line-by-line model and the scalar twin: random
// lines (empty ones, one-letter ones, lines of a step's length and more, lines holding the
// needle many times or at their very end), every start offset of a step, the text cut in
// two where the tiles of a block meet, and readable bytes past the text that hold the
// needle but must not count.
TEST_P(EachKernel, LineRunsAgreeWithTheLineByLineModel) {
  const SearchKernel* const kernel = kernel_;
  static const char* const kNeedles[] = {
      "a", "ab", "aa", "ERROR", "\r", "b\r", "aaaaaaaaaaaaaaaaaaa", "0123456789abcdefgh"};
  static const char* const kWords[] = {
      "a", "b", "ab", "ERROR", "ERRO", "\r", " ", "0123456789abcdefgh", "aaaaaaaaaaaaaaaaaaa"};
  constexpr std::uint32_t kSeed = 47;
  for (int round = 0; round < 400; ++round) {
    std::mt19937 random(testing::round_seed(kSeed, round));
    std::string text(random() % 70, 'x');  // a first line begun before the text's start
    for (int line = static_cast<int>(random() % 80); line > 0; --line) {
      const unsigned kind = random() % 8;
      const std::size_t length = kind == 0 ? 0 : kind == 1 ? 60 + random() % 140 : random() % 6;
      const std::size_t start = text.size();
      while (text.size() - start < length) text += kWords[random() % std::size(kWords)];
      text += random() % 2 ? "\r\n" : "\n";
    }
    if (random() % 2) text += kWords[random() % std::size(kWords)];  // a record without LF
    const std::string_view needle_bytes = kNeedles[random() % std::size(kNeedles)];
    // The readable bytes past the text hold the needle and LFs, neither of which counts.
    const std::string readable =
        text + std::string(needle_bytes) + "\n" + std::string(needle_bytes) + std::string(90, '.');
    LineRuns before;
    before.current = static_cast<std::int64_t>(random() % 3);
    before.longest = before.current + static_cast<std::int64_t>(random() % 3);
    before.broken = random() % 2 == 0;
    before.leading = before.broken ? static_cast<std::int64_t>(random() % 4) : 0;
    before.open_line_holds = random() % 2 == 0;
    // Lines up to the end of the text, or to a tile's end, with matches reaching past it.
    const std::size_t lines_end = random() % 3 ? text.size() : random() % (text.size() + 1);
    const LineRuns expected = line_runs_by_lines(text, lines_end, needle_bytes, before);
    std::size_t expected_matches = 0;
    for (auto hit = text.find(needle_bytes); hit < lines_end;
         hit = text.find(needle_bytes, hit + 1))
      ++expected_matches;
    const std::size_t cut = random() % (lines_end + 1);
    for (const bool frequent : {false, true}) {
      NeedleSearch needle = prepare_needle(needle_bytes, text);
      needle.frequent = frequent;
      const std::string where = "seed " + std::to_string(kSeed) + " round " +
                                std::to_string(round) + " needle " + testing::shown(needle_bytes) +
                                " frequent " + std::to_string(frequent) + " lines_end " +
                                std::to_string(lines_end) + " cut " + std::to_string(cut) +
                                " before " + shown_runs(before) + " text (" +
                                std::to_string(text.size()) + " bytes) " + testing::shown(text);
      LineRuns scalar = before;
      ASSERT_EQ(
          follow_line_runs_scalar(text.data(), text.size(), lines_end, text.size(), needle, scalar),
          expected_matches)
          << where;
      ASSERT_TRUE(same_runs(scalar, expected)) << shown_runs(scalar) << " " << where;
      for (const std::size_t room : {text.size(), readable.size()}) {
        // In one call, and in two that meet at `cut`, as the tiles of a block do.
        LineRuns whole = before;
        ASSERT_EQ(
            kernel->follow_line_runs(readable.data(), text.size(), lines_end, room, needle, whole),
            expected_matches)
            << kernel->name << " room " << room << " " << where;
        ASSERT_TRUE(same_runs(whole, expected))
            << kernel->name << " room " << room << " " << shown_runs(whole) << " " << where;
        LineRuns halves = before;
        const std::size_t first_matches =
            kernel->follow_line_runs(readable.data(), text.size(), cut, room, needle, halves);
        const std::size_t second_matches = kernel->follow_line_runs(
            readable.data() + cut, text.size() - cut, lines_end - cut, room - cut, needle, halves);
        ASSERT_EQ(first_matches + second_matches, expected_matches)
            << kernel->name << " halves, room " << room << " " << where;
        ASSERT_TRUE(same_runs(halves, expected)) << kernel->name << " halves, room " << room << " "
                                                 << shown_runs(halves) << " " << where;
      }
    }
  }
}

// The one-pass scan of every kernel that has one against a find loop per needle: random
// needle sets (1 and 2 bytes, windows shared, longer than the frame, up to 21 of them) over
// random texts cut into tiles of random sizes; then numbers over lines of numbers.
TEST_P(EachKernel, OnePassScansAgreeWithAFindLoopPerNeedle) {
  static const char* const kPool[] = {
      "a", "b", "ab", "ba", "aa", "abc", "bca", "abcab", "ERROR", "ERR", "RROR", "ROR",
      "ID=", "ID=A", "ID=AB", "=", "==", "x=a", "\\x", "\\", "aaaaaaaaaaaaaaaaaa",
      "abcabcabcabcabcabcab", "ERROR ERROR ERROR ERROR ERROR!", "0123456789abcdef",
      "0123456789abcdefg", "b=ERROR]",
      // Alike but for one byte, at the start, in the
      // middle or at the end, and breaking a period.
      "aaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaac", "aaaaaaaaaaaaaaaaaaaaaaab",
      "baaaaaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaaabaaaaaaaaaaaa", "abababababababababc",
      "abababababababababab", "abcabcabcabcabcabcabx"};
  static const char kAlphabet[] = "aabbc=ERO ID\\x!";
  // Texts that every window of the alike strings fits nearly everywhere.
  static const char* const kPeriods[] = {"a", "ab", "abc", "aab"};
  constexpr std::uint32_t kSeed = 12;
  int low_nibble_rounds = 0;
  int short_needle_low_nibble_rounds = 0;  // needles shorter than the 6 low nibbles
  int long_window_rounds = 0;
  int one_word_rounds = 0;  // each lane's needle in one word: the second words left out
  int two_word_rounds = 0;
  const SearchKernel* const kernel = kernel_;
  if (kernel->scan_tile == nullptr) GTEST_SKIP() << kernel->name << " has no one pass";
  auto scratch = std::make_unique<TileScratch>();
  for (int round = 0; round < 500; ++round) {
    std::mt19937 random(testing::round_seed(kSeed, round));
    std::vector<std::string> strings;
    const int count = 1 + static_cast<int>(random() % 21);
    // From round 400, strings of 1 to 7 digits over lines of numbers, where the one pass
    // tests the low nibbles of the digits, and now and then a letter whose low nibble a
    // digit has, which those windows let through.
    const bool digits = round >= 400;
    auto digit = [&] { return static_cast<char>('0' + random() % 10); };
    // In a quarter of the rounds, strings of 6 to 40 letters over a text of the same 2 or
    // 4 letters, or of 3 to 20 of 4 kana (Shift_JIS), where the one pass tests the low
    // nibbles of 6 or of 12 bytes.
    const bool few_letters = round % 4 == 3;
    static const char* const kAlphabets[][4] = {
        {"a", "b"}, {"a", "c", "g", "t"}, {"\x82\xa0", "\x82\xa2", "\x82\xa4", "\x82\xa6"}};
    const auto alphabet = random() % 3;
    const std::size_t letters = alphabet == 0 ? 2 : 4;
    auto letter = [&] { return std::string_view(kAlphabets[alphabet][random() % letters]); };
    for (int i = 0; i < count; ++i) {
      if (digits) {
        std::string number;
        for (auto n = 1 + random() % (random() % 4 ? 5 : 7); n > 0; --n) number += digit();
        strings.push_back(number);
      } else if (few_letters) {
        std::string word;
        for (auto n = alphabet == 2 ? 3 + random() % 18 : 6 + random() % 35; n > 0; --n)
          word += letter();
        strings.push_back(word);
      } else {
        strings.emplace_back(kPool[random() % std::size(kPool)]);
      }
    }
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
    std::vector<MultiNeedle> wanted;
    for (std::size_t k = 0; k < strings.size(); ++k)
      wanted.push_back({strings[k], static_cast<std::uint32_t>(k)});
    std::string text(random() % 20000, 'a');
    if (digits) {
      std::string numbers;
      while (numbers.size() < text.size()) {
        const unsigned pick = random() % 300;
        numbers += pick == 0   ? static_cast<char>('P' + random() % 10)
                   : pick < 20 ? ','
                   : pick < 30 ? '\r'
                   : pick < 40 ? '\n'
                               : digit();
      }
      text = numbers;
    } else if (few_letters) {
      std::string letter_text;
      while (letter_text.size() < text.size()) letter_text += letter();
      text = letter_text;
    } else if (random() % 3 == 0) {
      const std::string_view period = kPeriods[random() % std::size(kPeriods)];
      for (std::size_t i = 0; i < text.size(); ++i) text[i] = period[i % period.size()];
    } else {
      for (char& c : text) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    }
    for (int i = 0; i < 30 && !text.empty(); ++i) {
      const std::string& piece = strings[random() % strings.size()];
      text.replace(random() % text.size(), 0, piece);
    }
    // Readable slack around the text holding needles, which must not count; in half the
    // rounds the text also begins with the end of a needle whose start lies before it,
    // and ends with the start of one that goes on past it.
    std::string before = strings[0];
    std::string after = strings[0];
    if (random() % 2) {
      const std::string& first = strings[random() % strings.size()];
      const std::string& last = strings[random() % strings.size()];
      if (first.size() > 1) {
        const std::size_t cut = 1 + random() % (first.size() - 1);
        before += first.substr(0, cut);
        text.insert(0, first.substr(cut));
      }
      if (last.size() > 1) {
        const std::size_t cut = 1 + random() % (last.size() - 1);
        text += last.substr(0, cut);
        after.insert(0, last.substr(cut));
      }
    }
    const std::string slack(kTileSlack, 'E');
    const std::string buffer =
        std::string(slack).append(before).append(text).append(after).append(slack);
    const char* const at = buffer.data() + kTileSlack + before.size();
    const std::size_t sample = random() % 5000;
    const MultiSearch search =
        prepare_multi_search(wanted, std::string_view(text).substr(0, sample));
    low_nibble_rounds += search.lookups == Lookups::kLowNibbles;
    short_needle_low_nibble_rounds +=
        search.lookups == Lookups::kLowNibbles &&
        std::any_of(strings.begin(), strings.end(),
                    [](const std::string& s) { return s.size() < kLowNibbleWindowLength; });
    long_window_rounds += search.lookups == Lookups::kLongLowNibbles;
    if (search.verified & ~search.one_by_one)
      ++(search.one_word ? one_word_rounds : two_word_rounds);
    std::vector<std::uint64_t> counts(wanted.size());
    for (std::size_t begin = 0; begin < text.size();) {
      const std::size_t end = std::min(text.size(), begin + 1 + random() % kMaxTile);
      kernel->scan_tile(at, text.size(), begin, end, search, *scratch, counts.data());
      begin = end;
    }
    auto failed_round = [&] {
      return std::string(kernel->name) + " seed " + std::to_string(kSeed) + " round " +
             std::to_string(round) + " strings " + testing::shown(strings) + " sample " +
             std::to_string(sample) + " bytes, text (" + std::to_string(text.size()) + " bytes) " +
             testing::shown(text) + " between " + testing::shown(before) + " and " +
             testing::shown(after);
    };
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      std::uint64_t expected = 0;
      for (auto hit = text.find(strings[k]); hit != std::string::npos;
           hit = text.find(strings[k], hit + 1))
        ++expected;
      ASSERT_EQ(counts[k], expected)
          << "needle " << testing::shown(strings[k]) << ", " << failed_round();
    }
  }
  // The rounds of a few letters must reach both low-nibble filters, or they go untested;
  // and the lanes of both widths must be confirmed.
  EXPECT_GT(low_nibble_rounds, 0);
  EXPECT_GT(short_needle_low_nibble_rounds, 0);
  EXPECT_GT(long_window_rounds, 0);
  EXPECT_GT(one_word_rounds, 0);
  EXPECT_GT(two_word_rounds, 0);
}

}  // namespace
}  // namespace quillstone

namespace quillstone {
namespace {

// The exact path's own byte searches against the standard library's, at every offset.
TEST(ByteSearch, AgreesWithTheStandardLibrary) {
  for (int round = 0; round < 3000; ++round) {
    std::mt19937 random(testing::round_seed(5, round));
    std::string text(random() % 80, 'a');
    for (char& c : text) c = "ab\n\r\0"[random() % 5];
    const std::string needle(std::string("ab\n\0", 4).substr(random() % 4, random() % 4));
    const std::size_t from = random() % (text.size() + 2);
    const std::string where = "seed 5 round " + std::to_string(round) + " text " +
                              testing::shown(text) + " needle " + testing::shown(needle) +
                              " from " + std::to_string(from);
    ASSERT_EQ(find_bytes(text, needle, from), std::string_view(text).find(needle, from)) << where;
    const char byte = "ab\n\r\0"[random() % 5];
    const std::size_t first = std::string_view(text).find(byte);
    ASSERT_EQ(static_cast<const void*>(find_byte(text.data(), text.size(), byte)),
              first == std::string_view::npos ? nullptr : text.data() + first)
        << where << " byte " << testing::shown(std::string_view(&byte, 1));
    const std::size_t last = std::string_view(text).rfind(byte);
    ASSERT_EQ(static_cast<const void*>(find_last_byte(text.data(), text.size(), byte)),
              last == std::string_view::npos ? nullptr : text.data() + last)
        << where << " last byte " << testing::shown(std::string_view(&byte, 1));
    const std::size_t length = random() % (text.size() + 1);
    ASSERT_EQ(same_bytes(text.data(), text.data() + text.size() - length, length),
              std::memcmp(text.data(), text.data() + text.size() - length, length) == 0)
        << where << " length " << length;
  }
}

// Texts longer than a vector step and needles of every length up to 20, taken from the
// text itself or made up, so that first and last bytes match with and without the middle.
TEST(ByteSearch, FindsLongNeedlesInLongTextsAsTheStandardLibraryDoes) {
  for (int round = 0; round < 4000; ++round) {
    std::mt19937 random(testing::round_seed(11, round));
    std::string text(random() % 300, 'a');
    for (char& c : text) c = "7ab\n"[random() % (round % 2 ? 2 : 4)];
    const std::size_t length = 1 + random() % 20;
    std::string needle(length, '7');
    if (random() % 2 == 0 && text.size() >= length) {
      needle = text.substr(random() % (text.size() - length + 1), length);
    } else {
      for (char& c : needle) c = "7ab\n"[random() % 3];
    }
    const std::size_t from = random() % (text.size() + 2);
    ASSERT_EQ(find_bytes(text, needle, from), std::string_view(text).find(needle, from))
        << "seed 11 round " << round << " text " << testing::shown(text) << " needle "
        << testing::shown(needle) << " from " << from;
  }
}

}  // namespace
}  // namespace quillstone
