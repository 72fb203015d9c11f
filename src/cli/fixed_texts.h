#pragma once

#include <array>
#include <string_view>

namespace quillstone {

/// The character set the program's own texts are written in on one stream.
enum class TextCharset {
  Cp932,  ///< Shift_JIS as Windows writes it: what files, pipes and consoles always get
  Utf8,   ///< for a Linux terminal whose locale shows UTF-8
};

/// One of the program's fixed Japanese texts in both of the forms it is written in.
struct FixedText {
  /// The Shift_JIS (code page 932) bytes, spelt as byte escapes so that no compiler or
  /// editor re-encodes them. Several double-byte characters here end in 0x5C (ソ, 表),
  /// which is why the bytes must never pass through a backslash-aware step.
  std::string_view cp932;
  /// The same text as UTF-8, readable here.
  std::string_view utf8;

  constexpr std::string_view in(TextCharset charset) const {
    return charset == TextCharset::Utf8 ? utf8 : cp932;
  }
};

// A test converts each text's one form into the other, so the two cannot drift apart.

inline constexpr FixedText kFileNameErrorMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8b\x96\xbc\x82\xcc\x8ew\x92\xe8\x83G\x83\x89\x81[\r\n\n",
    "ファイル名の指定エラー\r\n\n"};

inline constexpr FixedText kCannotOpenMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x83I\x81[\x83v\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9"
    "\x82\xf1\r\n\n",
    "ファイルがオープンできません\r\n\n"};

inline constexpr FixedText kCannotReadMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n\n",
    "ファイルが読み込めません\r\n\n"};

inline constexpr FixedText kCannotWriteMessage = {
    "\x8fo\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\r\n\n",
    "出力に書き込めません\r\n\n"};

/// After kCannotWriteMessage when part of the row stays in the output file.
inline constexpr FixedText kPartialRowLeftMessage = {
    "\x8f\x91\x82\xab\x82\xa9\x82\xaf\x82\xcc\x8ds\x82\xaa\x8e"
    "c\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\r\n\n",
    "書きかけの行が残っています\r\n\n"};

/// Every message, for the test that the two forms agree: a new message goes in here too.
inline constexpr std::array kMessages = {&kFileNameErrorMessage, &kCannotOpenMessage,
                                         &kCannotReadMessage, &kCannotWriteMessage,
                                         &kPartialRowLeftMessage};

/// The usage text, line by line.
inline constexpr std::array<FixedText, 8> kUsageLines = {{
    {"\x83"
     "e\x83L\x83X\x83g\x83t\x83@\x83"
     "C\x83\x8b\x81"
     "A\x88\xf8\x90\x94\x95\xb6\x8e\x9a"
     "\x82\xcc\x95p\x93x\x82\xf0\x83J\x83"
     "E\x83\x93\x83g\x82\xb5\x82\xdc\x82\xb7\r\n\n",
     "テキストファイル、引数文字の頻度をカウントします\r\n\n"},
    {"-f<file> \x83\\\x81[\x83X\x83t\x83@\x83"
     "C\x83\x8b\r\n",
     "-f<file> ソースファイル\r\n"},
    {"-c \x90\xe6\x93\xaa\x94\xe4\x8ar\x95\xb6\x8e\x9a\x97\xf1\x82\xcc\x98"
     "A\x91\xb1\x8d\xc5"
     "\x91\xe5\x8ds\x90\x94\r\n",
     "-c 先頭比較文字列の連続最大行数\r\n"},
    {"-l \x88\xea\x92v\x88\xf8\x90\x94\x95\\\x8e\xa6\x95\xb6\x8e\x9a\x97\xf1\x8ew\x92\xe8 -p"
     "\x95K\x90{\r\n",
     "-l 一致引数表示文字列指定 -p必須\r\n"},
    {"-p \x88\xea\x92v\x88\xf8\x90\x94\x95\xb6\x8e\x9a\x97\xf1\x92\xb7\x8ew\x92\xe8 "
     "-l\x95K\x90{\r\n",
     "-p 一致引数文字列長指定 -l必須\r\n"},
    {"-h \x83w\x83"
     "b\x83_\x8f\xee\x95\xf1\r\n",
     "-h ヘッダ情報\r\n"},
    {" \x88\xc8\x89\xba\x81"
     "A\x94\xe4\x8ar\x95\xb6\x8e\x9a\x97\xf1(20\x8c\xc2\x82\xdc\x82\xc5)\r\n",
     " 以下、比較文字列(20個まで)\r\n"},
    {" \x83T\x83|\x81[\x83g\x82\xb5\x82\xc4\x82\xa2\x82\xe9\x83G\x83X\x83P\x81[\x83v\x95\xb6\x8e"
     "\x9a \\\\(\\\x95\xb6\x8e\x9a), \\t(TAB), \\s(SPACE)\n\r\n",
     " サポートしているエスケープ文字 \\\\(\\文字), \\t(TAB), \\s(SPACE)\n\r\n"},
}};

/// 連続行 (consecutive lines), after comparison string 1 in the -c header cell. Part of
/// the row, so always Shift_JIS, whatever the terminal.
inline constexpr std::string_view kConsecutiveLinesSuffix =
    "\x98"
    "A\x91\xb1\x8ds";

}  // namespace quillstone
