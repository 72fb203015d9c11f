/*
 * Runs decode_escapes over a table of inputs and compares each result byte for byte with the
 * expected text, one named test per row.
 */
#include "cli/escapes.h"

#include <gtest/gtest.h>

namespace quillstone {
namespace {

struct EscapeCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // A std::string, not a char pointer, so a case can carry bytes beyond a zero byte.
  std::string source;
  std::string decoded;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class DecodeEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(DecodeEscapes, DecodesBytePairsFromTheLeft) {
  EXPECT_EQ(decode_escapes(GetParam().source), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeEscapes,
    ::testing::Values(EscapeCase{"plain", "ERROR", "ERROR"}, EscapeCase{"empty", "", ""},
                      EscapeCase{"backslash", "a\\\\b", "a\\b"}, EscapeCase{"tab", "a\\tb", "a\tb"},
                      EscapeCase{"space", "a\\sb", "a b"},
                      EscapeCase{"unknown_pair_stays", "a\\nb", "a\\nb"},
                      EscapeCase{"trailing_backslash_stays", "ab\\", "ab\\"},
                      EscapeCase{"pairs_do_not_overlap", "\\\\\\s", "\\ "},
                      EscapeCase{"doubled_then_t", "\\\\t", "\\t"},
                      EscapeCase{"uppercase_is_no_escape", "\\S\\T", "\\S\\T"},
                      // 表 is 0x95 0x5C in Shift_JIS: its second byte pairs with the s after it.
                      EscapeCase{"shift_jis_second_byte_pairs", "\x95\x5cs", "\x95 "},
                      EscapeCase{"shift_jis_second_byte_alone", "\x95\x5c", "\x95\x5c"},
                      EscapeCase{"zero_byte_ends", std::string("ab\0cd", 5), "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillstone
