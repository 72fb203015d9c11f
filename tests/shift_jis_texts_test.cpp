// The fixed Japanese texts are stored as byte escapes. Here their readable form (UTF-8)
// is converted to code page 932 with the system's iconv and compared, so that a single
// wrong byte in the escapes shows up.
#include "cli/shift_jis_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/iconv_text.h"

namespace quillstone {
namespace {

std::string to_cp932(const std::string& utf8) {
  return testing::convert_text(utf8, "UTF-8", "CP932");
}

TEST(ShiftJisTexts, MessagesMatchTheirReadableForm) {
  EXPECT_EQ(kFileNameErrorMessage, to_cp932("ファイル名の指定エラー\r\n\n"));
  EXPECT_EQ(kCannotOpenMessage, to_cp932("ファイルがオープンできません\r\n\n"));
  EXPECT_EQ(kCannotReadMessage, to_cp932("ファイルが読み込めません\r\n\n"));
  EXPECT_EQ(kCannotWriteMessage, to_cp932("出力に書き込めません\r\n\n"));
  EXPECT_EQ(kPartialRowLeftMessage, to_cp932("書きかけの行が残っています\r\n\n"));
  EXPECT_EQ(kConsecutiveLinesSuffix, to_cp932("連続行"));
}

TEST(ShiftJisTexts, UsageLinesMatchTheirReadableForm) {
  const char* const readable[] = {
      "テキストファイル、引数文字の頻度をカウントします\r\n\n",
      "-f<file> ソースファイル\r\n",
      "-c 先頭比較文字列の連続最大行数\r\n",
      "-l 一致引数表示文字列指定 -p必須\r\n",
      "-p 一致引数文字列長指定 -l必須\r\n",
      "-h ヘッダ情報\r\n",
      " 以下、比較文字列(20個まで)\r\n",
      " サポートしているエスケープ文字 \\\\(\\文字), \\t(TAB), \\s(SPACE)\n\r\n",
  };
  ASSERT_EQ(std::size(readable), kUsageLines.size());
  for (std::size_t i = 0; i < kUsageLines.size(); ++i) {
    EXPECT_EQ(kUsageLines[i], to_cp932(readable[i])) << "usage line " << i + 1;
  }
}

}  // namespace
}  // namespace quillstone
