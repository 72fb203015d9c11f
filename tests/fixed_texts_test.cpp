// The fixed Japanese texts are stored twice: as Shift_JIS byte escapes and as readable
// UTF-8. Each form is converted into the other with the system's iconv and compared, so
// that a single wrong byte in the escapes, or a look-alike in the UTF-8, shows up.
#include "cli/fixed_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/iconv_text.h"

namespace quillstone {
namespace {

void expect_forms_agree(const FixedText& text, const std::string& what) {
  EXPECT_EQ(testing::convert_text(std::string(text.utf8), "UTF-8", "CP932"), text.cp932) << what;
  EXPECT_EQ(testing::convert_text(std::string(text.cp932), "CP932", "UTF-8"), text.utf8) << what;
}

TEST(FixedTexts, MessagesHaveTheSameTextInBothForms) {
  for (const FixedText* message : kMessages)
    expect_forms_agree(*message, std::string(message->utf8));
  EXPECT_EQ(kCannotOpenMessage.in(TextCharset::Utf8), "ファイルがオープンできません\r\n\n");
  EXPECT_EQ(kCannotOpenMessage.in(TextCharset::Cp932), kCannotOpenMessage.cp932);
}

TEST(FixedTexts, UsageLinesHaveTheSameTextInBothForms) {
  for (std::size_t i = 0; i < kUsageLines.size(); ++i) {
    expect_forms_agree(kUsageLines[i], "usage line " + std::to_string(i + 1));
  }
  // ソ ends in the byte 0x5C; the line is the one with the escapes spelt out.
  EXPECT_EQ(kUsageLines[1].utf8, "-f<file> ソースファイル\r\n");
  EXPECT_TRUE(kUsageLines[7].utf8.ends_with(" \\\\(\\文字), \\t(TAB), \\s(SPACE)\n\r\n"))
      << kUsageLines[7].utf8;
}

TEST(FixedTexts, HeaderSuffixIsShiftJis) {
  EXPECT_EQ(kConsecutiveLinesSuffix, testing::convert_text("連続行", "UTF-8", "CP932"));
}

}  // namespace
}  // namespace quillstone
