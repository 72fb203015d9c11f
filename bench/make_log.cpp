// Writes a deterministic benchmark file of about the requested size to standard output,
// and prints the comparison strings that go with it. The same size and kind always give
// the same bytes.
//   make_log SIZE_IN_MIB [KIND] > file   (KIND defaults to sparse)
//   make_log --strings SET               the strings of SET, one argument a line
//   make_log --kinds | --sets            the names known
//
// sparse is a synthetic Shift_JIS CR LF log: INFO/WARN/ERROR levels, ID= markers and now
// and then a line longer than 1024 bytes. dense is a log of the same shape in which one
// string is on about 70 % of the lines and 20 strings match about 50 times per KiB. The
// other kinds are shapes that are hard for a multi-string search or for line handling:
// long runs of one byte, periodic text, strings that share all bytes but one, small
// alphabets (two or four letters, four kana), lines of exactly 1023 or 1024 bytes before
// the LF, CR without LF, text without LF; and dense shapes: Japanese text, a log of
// numbers, a 16-byte value after ID= on every line, lines of one letter.
//
// --strings prints each argument as quillstone takes it (a backslash doubled, TAB as \t,
// SPACE as \s), with every byte outside [A-Za-z0-9=:._-] written as \xHH, so that a shell
// script can turn a line back into the argument with printf %b.
//
// One file although it is long: each kind's text and the string sets meant for it are
// read side by side, and the benchmark builds the generator as a single program without
// a library of its own.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kMessages[] = {
    "\x8f\x88\x97\x9d\x82\xf0\x8a\x4a\x8e\x6e\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // 処理を開始しました
    "\x90\xda\x91\xb1\x82\xaa\x83\x5e\x83\x43\x83\x80\x83\x41\x83\x45\x83\x67\x82\xb5\x82"
    "\xdc\x82"
    "\xb5\x82\xbd",  // 接続がタイムアウトしました
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82"
    "\xbd",  // ファイルを保存しました
    "\x83\x86\x81\x5b\x83\x55\x81\x5b\x94\x46\x8f\xd8\x82\xc9\x90\xac\x8c\xf7",  // ユーザー認証に成功
    "\x95\x5c\x8e\xa6\x83\x66\x81\x5b\x83\x5e\x82\xf0\x8d\x58\x90\x56",  // 表示データを更新
    "\x97\x5c\x8a\xfa\x82\xb5\x82\xc8\x82\xa2\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90"
    "\xb6\x82"
    "\xb5\x82\xdc\x82\xb5\x82\xbd",  // 予期しないエラーが発生しました
    "\x83\x81\x83\x82\x83\x8a\x8e\x67\x97\x70\x97\xca",  // メモリ使用量
    "\x8d\xc4\x8e\x8e\x8d\x73\x82\xb5\x82\xdc\x82\xb7",  // 再試行します
    "\x83\x5c\x81\x5b\x83\x58\x8f\xee\x95\xf1\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92"
    "\x86",  // ソース情報を読み込み中
    "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82"
    "\xe8\x82"
    "\xdc\x82\xb9\x82\xf1",  // 設定ファイルが見つかりません
};

// The dense log's messages: most of them hold を.
const char* const kDenseMessages[] = {
    "\x97\x76\x8b\x81\x82\xf0\x8e\xf3\x90\x4d\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // 要求を受信しました
    "\x89\x9e\x93\x9a\x82\xf0\x91\x97\x90\x4d\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // 応答を送信しました
    "\x90\xdd\x92\xe8\x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xdc\x82\xb5\x82\xbd",  // 設定を読み込みました
    "\x90\xda\x91\xb1\x82\xf0\x8a\x6d\x94\x46\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // 接続を確認しました
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x95\xdb\x91\xb6\x82\xb5\x82\xdc\x82\xb5\x82"
    "\xbd",  // ファイルを保存しました
    "\x83\x4c\x83\x83\x83\x62\x83\x56\x83\x85\x82\xf0\x8d\x58\x90\x56\x82\xb5\x82\xdc\x82"
    "\xb5\x82\xbd",  // キャッシュを更新しました
    "\x8f\x88\x97\x9d\x82\xf0\x8a\x4a\x8e\x6e\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // 処理を開始しました
    "\x83\x66\x81\x5b\x83\x5e\x82\xf0\x8d\xed\x8f\x9c\x82\xb5\x82\xdc\x82\xb5\x82\xbd",  // データを削除しました
    "\x91\xd2\x8b\x40\x92\x86",  // 待機中
    "\x90\xda\x91\xb1\x82\xaa\x83\x5e\x83\x43\x83\x80\x83\x41\x83\x45\x83\x67\x82\xb5\x82"
    "\xdc\x82\xb5\x82\xbd",                              // 接続がタイムアウトしました
    "\x83\x81\x83\x82\x83\x8a\x8e\x67\x97\x70\x97\xca",  // メモリ使用量
};

constexpr const char* kKanryo = "\x8a\xae\x97\xb9";   // 完了
constexpr const char* kShippai = "\x8e\xb8\x94\x73";  // 失敗

// The Japanese text's words: the nouns its strings are made of, the nouns around them,
// particles and sentence ends.
const char* const kJapaneseWords[] = {
    "\x89\xef\x8b\x63",  // 会議
    "\x8e\x91\x97\xbf",  // 資料
    "\x8a\x6d\x94\x46",  // 確認
    "\x97\x5c\x92\xe8",  // 予定
    "\x95\xcf\x8d\x58",  // 変更
    "\x92\x53\x93\x96",  // 担当
    "\x95\xf1\x8d\x90",  // 報告
    "\x98\x41\x97\x8d",  // 連絡
    "\x92\xf1\x8f\x6f",  // 提出
    "\x92\xf7\x90\xd8",  // 締切
    "\x8c\xda\x8b\x71",  // 顧客
    "\x8c\x5f\x96\xf1",  // 契約
    "\x90\xbf\x8b\x81",  // 請求
    "\x8c\xa9\x90\xcf",  // 見積
    "\x94\x5b\x95\x69",  // 納品
    "\x94\xad\x92\x8d",  // 発注
    "\x8d\xdd\x8c\xc9",  // 在庫
    "\x8f\x6f\x89\xd7",  // 出荷
    "\x95\x69\x8e\xbf",  // 品質
    "\x8c\x9f\x8d\xb8",  // 検査
};
const char* const kJapaneseFillers[] = {
    "\x8d\xa1\x93\xfa",          // 今日
    "\x96\xbe\x93\xfa",          // 明日
    "\x8c\xdf\x91\x4f",          // 午前
    "\x8c\xdf\x8c\xe3",          // 午後
    "\x95\x94\x92\xb7",          // 部長
    "\x89\xdb\x92\xb7",          // 課長
    "\x8a\x46\x97\x6c",          // 皆様
    "\x96\x7b\x8c\x8f",          // 本件
    "\x8e\x9f\x89\xf1",          // 次回
    "\x91\x4f\x89\xf1",          // 前回
    "\x93\xe0\x97\x65",          // 内容
    "\x8c\x8b\x89\xca",          // 結果
    "\x91\xce\x89\x9e",          // 対応
    "\x8f\x80\x94\xf5",          // 準備
    "\x92\xb2\x90\xae",          // 調整
    "\x8b\xa4\x97\x4c",          // 共有
    "\x8f\xf3\x8b\xb5",          // 状況
    "\x96\xe2\x91\xe8",          // 問題
    "\x95\x4b\x97\x76",          // 必要
    "\x82\xa8\x8a\xe8\x82\xa2",  // お願い
};
const char* const kJapaneseParticles[] = {
    "\x82\xcd",          // は
    "\x82\xaa",          // が
    "\x82\xf0",          // を
    "\x82\xc9",          // に
    "\x82\xcc",          // の
    "\x82\xc5",          // で
    "\x82\xc6",          // と
    "\x82\xe0",          // も
    "\x82\xa9\x82\xe7",  // から
    "\x82\xdc\x82\xc5",  // まで
    "\x82\xe6\x82\xe8",  // より
    "\x82\xd6",          // へ
};
const char* const kJapaneseEnds[] = {
    "\x82\xc5\x82\xb7\x81\x42",                  // です。
    "\x82\xdc\x82\xb7\x81\x42",                  // ます。
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42",  // しました。
    "\x82\xb5\x82\xdc\x82\xb7\x81\x42",          // します。
    "\x82\xc5\x82\xb5\x82\xbd\x81\x42",          // でした。
    "\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42",  // ください。
    "\x82\xc5\x82\xb7\x82\xcb\x81\x42",          // ですね。
    "\x81\x41",                                  // 、
};

/// The few kana of the kana text: カ キ ク ケ.
const char* const kKana[] = {"\x83\x4a", "\x83\x4c", "\x83\x4e", "\x83\x50"};

struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
};

template <typename T, std::size_t N>
constexpr std::uint32_t count_of(T (&)[N]) {
  return N;
}

void append_stamp(std::string& out, std::uint64_t line_number) {
  char stamp[64];
  const unsigned seconds = static_cast<unsigned>(line_number / 40);
  std::snprintf(stamp, sizeof stamp, "2026/12/%02u %02u:%02u:%02u.%03u ",
                1 + (seconds / 86400) % 28, (seconds / 3600) % 24, (seconds / 60) % 60,
                seconds % 60, static_cast<unsigned>(line_number % 1000));
  out += stamp;
}

/// One line of the sparse log, CR LF included.
void append_sparse_line(std::string& out, Random& random, std::uint64_t line_number) {
  append_stamp(out, line_number);
  const std::uint32_t level = random.below(100);
  out += level < 3 ? "[ERROR] " : level < 10 ? "[WARN ] " : "[INFO ] ";
  out += kMessages[random.below(count_of(kMessages))];
  char fields[64];
  std::snprintf(fields, sizeof fields, " ID=%c%03u user=u%05u", 'A' + random.below(20),
                random.below(1000), random.below(100000));
  out += fields;
  if (random.below(2000) == 0) {  // now and then a dump longer than one record
    out += " dump=";
    for (int i = 0, n = 1000 + static_cast<int>(random.below(2000)); i < n; ++i) {
      out += static_cast<char>('0' + random.below(10));
    }
  }
  out += "\r\n";
}

/// One line of the dense log, CR LF included.
void append_dense_line(std::string& out, Random& random, std::uint64_t line_number) {
  append_stamp(out, line_number);
  const std::uint32_t level = random.below(100);
  out += level < 3 ? "[ERROR] " : level < 10 ? "[WARN ] " : "[INFO ] ";
  char fields[64];
  std::snprintf(fields, sizeof fields, "T%02u ", random.below(16));
  out += fields;
  out += kDenseMessages[random.below(count_of(kDenseMessages))];
  std::snprintf(fields, sizeof fields, " ID=%c%03u", 'A' + random.below(20), random.below(1000));
  out += fields;
  if (random.below(10) < 3) {  // the time taken, on 30 % of the lines
    std::snprintf(fields, sizeof fields, " %ums", random.below(500));
    out += fields;
  }
  const std::uint32_t outcome = random.below(100);
  if (outcome < 70) {
    out += ' ';
    out += kKanryo;
  } else if (outcome < 75) {
    out += ' ';
    out += kShippai;
  }
  out += "\r\n";
}

// ---- comparison string sets ------------------------------------------------------------

std::string repeated(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

/// `length` bytes of the text that repeats `period` from its start, beginning at `phase`.
std::string periodic(std::string_view period, std::size_t phase, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += period[(phase + i) % period.size()];
  return out;
}

/// The base text of the shared-prefix family: 160 random lower-case letters.
std::string shared_base() {
  Random random{777};
  std::string out;
  for (int i = 0; i < 160; ++i) out += static_cast<char>('a' + random.below(26));
  return out;
}

/// The alphabets of the small-alphabet texts.
std::string_view alphabet_of(std::string_view kind) { return kind == "alpha2" ? "ab" : "acgt"; }

using Strings = std::vector<std::string>;

Strings sparse_strings() {
  return {"ERROR",
          "WARN",
          "\x95\x5c\x8e\xa6",  // 表示
          "INFO",
          "ID=A",
          "ID=T",
          "user=u1",
          "user=u99",
          ":00:",
          ".123",
          "2026/12/0",
          "\x83\x81\x83\x82\x83\x8a",  // メモリ
          "\x83\x5c\x81\x5b\x83\x58",  // ソース
          "\x8f\x88\x97\x9d",          // 処理
          "\x90\xda\x91\xb1",          // 接続
          "\x8d\xc4\x8e\x8e\x8d\x73",  // 再試行
          "\x90\xdd\x92\xe8",          // 設定
          "dump=",
          "777",
          "ERROR]"};
}

Strings dense_strings() {
  return {"ERROR",
          "WARN",
          "\x82\xf0",  // を, on most lines
          kKanryo,     // 完了, on 70 % of the lines
          "INFO",
          "ms",
          "ID=B",
          kShippai,
          "\x8a\x6d\x94\x46",                                  // 確認
          "\x90\xdd\x92\xe8",                                  // 設定
          "\x8f\x88\x97\x9d",                                  // 処理
          "\x83\x81\x83\x82\x83\x8a",                          // メモリ
          "\x8e\xf3\x90\x4d",                                  // 受信
          "\x91\x97\x90\x4d",                                  // 送信
          "\x83\x5e\x83\x43\x83\x80\x83\x41\x83\x45\x83\x67",  // タイムアウト
          ":00.",
          "T15",
          ".000",
          "ERROR]",
          "\x91\xd2\x8b\x40"};  // 待機
}

/// The sets of the kana text, the Japanese text, the log of numbers, the values on every
/// line and the lines of one letter.
bool text_strings_of(std::string_view set, Strings& out) {
  if (set == "kana4") {  // 6 to 12 kana of the four
    Random random{4141};
    for (int i = 0; i < 20; ++i) {
      std::string s;
      for (std::uint32_t n = 6 + random.below(7); n > 0; --n) s += kKana[random.below(4)];
      out.push_back(s);
    }
  } else if (set == "ja-words") {
    out.assign(std::begin(kJapaneseWords), std::end(kJapaneseWords));
  } else if (set == "ja-bytes") {  // digits and the punctuation of the text's ASCII bits
    for (const char c : std::string_view("0123456789,.:()[]/@%")) out.emplace_back(1, c);
  } else if (set == "numbers") {  // five strings each of 2, 3, 4 and 5 digits
    Random random{5150};
    for (int i = 0; i < 20; ++i) {
      std::string s;
      for (int n = 2 + i / 5; n > 0; --n) s += static_cast<char>('0' + random.below(10));
      out.push_back(s);
    }
  } else if (set == "values") {
    out = {"INFO", "WARN", "\x8f\x88\x97\x9d"};  // 処理: string 1 on most lines
  } else if (set == "x") {
    out = {"x"};
  } else {
    return false;
  }
  return true;
}

/// The strings of each set, as bytes (before escaping for the command line).
bool strings_of(std::string_view set, Strings& out) {
  out.clear();
  if (set == "sparse") {
    out = sparse_strings();
  } else if (set == "info") {
    out = {"INFO"};
  } else if (set == "dense") {
    out = dense_strings();
  } else if (set == "kanryo") {
    out = {kKanryo};
  } else if (set == "error") {
    out = {"ERROR"};
  } else if (set == "cr-error") {  // ERROR as it stands in text with CR before every byte
    out = {"ERROR", "\rE\rR\rR\rO\rR"};
  } else if (set == "a-long" || set == "a-mid") {  // a×(L−1) + b
    const std::size_t from = set == "a-long" ? 100 : 17;
    for (std::size_t l = from; l < from + 20; ++l) out.push_back(repeated("a", l - 1) + "b");
  } else if (set == "a-16") {  // a×15 + one differing byte
    for (char c = 'b'; c < 'b' + 20; ++c) out.push_back(repeated("a", 15) + c);
  } else if (set == "abab-c") {  // (ab)… + c
    for (std::size_t l = 17; l < 37; ++l) out.push_back(periodic("ab", 0, l - 1) + "c");
  } else if (set == "a-every") {  // a … a×64: a match at every position
    for (std::size_t i = 0; i < 20; ++i) out.push_back(repeated("a", 1 + i * 63 / 19));
  } else if (set == "shared-start" || set == "shared-middle" || set == "shared-end") {
    // All strings alike but for one byte, which the text never has there.
    const std::string base = shared_base();
    for (std::size_t i = 0; i < 20; ++i) {
      std::string s;
      std::size_t at = 0;
      if (set == "shared-start") {
        s = base.substr(0, 64);
      } else if (set == "shared-middle") {
        s = base.substr(0, 128);
        at = 64;
      } else {
        s = base.substr(0, 60 + 3 * i);  // shared prefixes of 59 to 116 bytes
        at = s.size() - 1;
      }
      s[at] = static_cast<char>('A' + i);
      out.push_back(s);
    }
  } else if (set.size() == 7 && set.substr(0, 6) == "period") {
    // Strings that follow the period and break it in one byte, at a place and in a
    // phase that differ from string to string.
    const std::string period = std::string("abcd").substr(0, set[6] - '0');
    for (std::size_t i = 0; i < 20; ++i) {
      const std::size_t length = 17 + i * 5;
      const std::size_t phase = i % period.size();
      std::string s = periodic(period, phase, length);
      const std::size_t at = (i * 37) % length;
      const std::size_t expected = (phase + at) % period.size();
      s[at] = period.size() == 1 ? 'b' : period[(expected + 1) % period.size()];
      out.push_back(s);
    }
  } else if (set == "sjis-a" || set == "sjis-hyo") {
    // Runs of one double-byte character with one other character among them.
    const std::string run = set == "sjis-a" ? "\x82\xa0" : "\x95\x5c";    // あ or 表
    const std::string other = set == "sjis-a" ? "\x82\xa2" : "\x83\x5c";  // い or ソ
    for (std::size_t i = 0; i < 20; ++i) {
      const std::size_t chars = std::min<std::size_t>(8 + i * 3, 64);  // 16 to 128 bytes
      const std::size_t at = (i * 7) % chars;
      std::string s;
      for (std::size_t c = 0; c < chars; ++c) s += c == at ? other : run;
      out.push_back(s);
    }
  } else if (set == "alpha2" || set == "alpha4") {
    const std::string_view letters = alphabet_of(set);
    Random random{set == "alpha2" ? 2u : 4u};
    const std::uint32_t shortest = set == "alpha2" ? 24 : 12;
    for (int i = 0; i < 20; ++i) {
      std::string s;
      for (std::uint32_t n = shortest + random.below(17); n > 0; --n) {
        s += letters[random.below(static_cast<std::uint32_t>(letters.size()))];
      }
      out.push_back(s);
    }
  } else {
    return text_strings_of(set, out);
  }
  return true;
}

const char* const kSets[] = {
    "sparse",  "info",    "dense",    "kanryo",   "error",        "cr-error",      "a-long",
    "a-mid",   "a-16",    "abab-c",   "a-every",  "shared-start", "shared-middle", "shared-end",
    "period1", "period2", "period3",  "period4",  "sjis-a",       "sjis-hyo",      "alpha2",
    "alpha4",  "kana4",   "ja-words", "ja-bytes", "numbers",      "values",        "x"};

/// The argument that gives `bytes` after quillstone decodes its escapes, in printf %b form.
std::string argument_line(std::string_view bytes) {
  std::string argument;
  for (const char c : bytes) {
    if (c == '\\') {
      argument += "\\\\";
    } else if (c == '\t') {
      argument += "\\t";
    } else if (c == ' ') {
      argument += "\\s";
    } else {
      argument += c;
    }
  }
  std::string line;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || std::strchr("=:._-", byte) != nullptr) {
      line += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      line += hex;
    }
  }
  return line;
}

// ---- texts ------------------------------------------------------------------------------

/// Appends the next piece of a file; called until the file is long enough.
using Piece = std::function<void(std::string&)>;

/// Lines of `length` bytes before an LF, cut from the endless text that `unit` appends to.
Piece wrapped(const Piece& unit, std::size_t length) {
  auto pending = std::make_shared<std::string>();
  return [unit, length, pending](std::string& out) {
    while (pending->size() < length) unit(*pending);
    out.append(*pending, 0, length);
    out += '\n';
    pending->erase(0, length);
  };
}

/// The sparse log's text with its CR LF line ends taken out (a space in their place).
Piece sparse_text() {
  auto random = std::make_shared<Random>(Random{20101203});
  auto line_number = std::make_shared<std::uint64_t>(0);
  return [random, line_number](std::string& out) {
    std::string line;
    append_sparse_line(line, *random, (*line_number)++);
    line.resize(line.size() - 2);
    out += line;
    out += ' ';
  };
}

/// Lines that repeat `period` to 999 bytes before their LF.
Piece periodic_lines(const std::string& period) {
  const std::string line = periodic(period, 0, 999) + "\n";
  return [line](std::string& out) { out += line; };
}

/// The dense log with every occurrence of the dense strings spoiled in one byte (the
/// first, a middle or the last byte, in turn), so that nothing matches but much almost does.
void spoil_occurrences(std::string& line, std::uint64_t& turn) {
  static const Strings strings = dense_strings();
  for (bool changed = true; changed;) {
    changed = false;
    for (const std::string& s : strings) {
      for (auto at = line.find(s); at != std::string::npos; at = line.find(s, at + 1)) {
        const std::uint64_t which = turn++ % 3;
        const std::size_t offset = which == 0 ? 0 : which == 1 ? s.size() / 2 : s.size() - 1;
        char& byte = line[at + offset];
        byte = static_cast<char>(byte ^ 1);
        if (byte == '\r' || byte == '\n' || byte == 0 || byte == 0x1a)
          byte = static_cast<char>(byte ^ 3);
        changed = true;
      }
    }
  }
}

/// The sparse or dense log's lines, as they are or changed as `kind` says: near-miss,
/// sparse-cr (CR alone ends each line) or cr-each (a CR before every byte).
Piece log_lines(std::string_view kind) {
  auto random = std::make_shared<Random>(Random{20101203});
  auto line_number = std::make_shared<std::uint64_t>(0);
  auto turn = std::make_shared<std::uint64_t>(0);
  const std::string name(kind);
  return [random, line_number, turn, name](std::string& out) {
    if (name == "sparse") {
      append_sparse_line(out, *random, (*line_number)++);
      return;
    }
    std::string line;
    if (name == "dense" || name == "near-miss") {
      append_dense_line(line, *random, (*line_number)++);
    } else {
      append_sparse_line(line, *random, (*line_number)++);
    }
    if (name == "near-miss") {
      line.resize(line.size() - 2);
      spoil_occurrences(line, *turn);
      line += "\r\n";
    } else if (name == "sparse-cr") {
      line.resize(line.size() - 1);  // CR alone ends the line
    } else if (name == "cr-each") {
      std::string spread;
      for (const char c : line) {
        spread += '\r';
        spread += c;
      }
      line = spread;
    }
    out += line;
  };
}

/// The sparse text in lines of 1020 to 1028 bytes before their LF, in turn: LFs at and
/// around the 1024-byte record length.
Piece wrapped_around() {
  auto text = std::make_shared<Piece>(sparse_text());
  auto pending = std::make_shared<std::string>();
  auto turn = std::make_shared<std::size_t>(0);
  return [text, pending, turn](std::string& out) {
    const std::size_t length = 1020 + (*turn)++ % 9;
    while (pending->size() < length) (*text)(*pending);
    out.append(*pending, 0, length);
    out += '\n';
    pending->erase(0, length);
  };
}

/// Random kana of the four, 500 to a CR LF line.
Piece kana_lines() {
  auto random = std::make_shared<Random>(Random{4242});
  return [random](std::string& out) {
    for (int i = 0; i < 500; ++i) out += kKana[random->below(4)];
    out += "\r\n";
  };
}

/// An ASCII bit of a Japanese sentence: a date, a time, an amount, a number in brackets,
/// a word in square brackets, a share or an address.
void append_ascii_bit(std::string& out, Random& random) {
  char bit[48];
  switch (random.below(7)) {
    case 0:
      std::snprintf(bit, sizeof bit, "2027/%02u/%02u", 1 + random.below(12), 1 + random.below(28));
      break;
    case 1:
      std::snprintf(bit, sizeof bit, "%02u:%02u", random.below(24), random.below(60));
      break;
    case 2:
      std::snprintf(bit, sizeof bit, "%u,%03u\x89\x7e", 1 + random.below(999), random.below(1000));
      break;  // 円 after the amount
    case 3:
      std::snprintf(bit, sizeof bit, "(%u)", 1 + random.below(20));
      break;
    case 4:
      std::snprintf(bit, sizeof bit, "[%s]",
                    kJapaneseFillers[random.below(count_of(kJapaneseFillers))]);
      break;
    case 5:
      std::snprintf(bit, sizeof bit, "%u%%", random.below(101));
      break;
    default:
      std::snprintf(bit, sizeof bit, "u%03u@ex.jp", random.below(1000));
      break;
  }
  out += bit;
}

/// One sentence: an ASCII bit, nouns and particles and an end. About two nouns in five
/// are the words of ja-words.
void append_sentence(std::string& out, Random& random) {
  append_ascii_bit(out, random);
  const auto noun = [&random] {
    return random.below(5) < 2 ? kJapaneseWords[random.below(count_of(kJapaneseWords))]
                               : kJapaneseFillers[random.below(count_of(kJapaneseFillers))];
  };
  for (std::uint32_t n = 2 + random.below(4); n > 0; --n) {
    out += noun();
    out += kJapaneseParticles[random.below(count_of(kJapaneseParticles))];
  }
  out += noun();
  out += kJapaneseEnds[random.below(count_of(kJapaneseEnds))];
}

/// Japanese text in CR LF lines of 40 to 200 bytes or a sentence more.
Piece japanese_lines() {
  auto random = std::make_shared<Random>(Random{1959});
  return [random](std::string& out) {
    const std::size_t start = out.size();
    const std::size_t length = 40 + random->below(161);
    while (out.size() - start < length) append_sentence(out, *random);
    out += "\r\n";
  };
}

/// A log of numbers: CR LF lines of 6 to 12 comma-separated numbers of 1 to 8 digits.
Piece number_lines() {
  auto random = std::make_shared<Random>(Random{8086});
  return [random](std::string& out) {
    for (std::uint32_t n = 6 + random->below(7); n > 0; --n) {
      out += static_cast<char>('1' + random->below(9));
      for (std::uint32_t d = random->below(8); d > 0; --d) {
        out += static_cast<char>('0' + random->below(10));
      }
      out += n > 1 ? ',' : '\r';
    }
    out += '\n';
  };
}

/// A log with ID= and a value of 16 letters and digits, hardly ever the same, on every
/// line: far more values than a row holds.
Piece value_lines() {
  auto random = std::make_shared<Random>(Random{3030});
  auto line_number = std::make_shared<std::uint64_t>(0);
  return [random, line_number](std::string& out) {
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    append_stamp(out, (*line_number)++);
    const std::uint32_t level = random->below(100);
    out += level < 3 ? "[ERROR] ID=" : level < 10 ? "[WARN ] ID=" : "[INFO ] ID=";
    for (int i = 0; i < 16; ++i) out += kDigits[random->below(36)];
    out += ' ';
    out += kMessages[random->below(count_of(kMessages))];
    out += "\r\n";
  };
}

/// CR LF lines of one letter: x, and on about one line in a hundred y.
Piece letter_lines() {
  auto random = std::make_shared<Random>(Random{1111});
  return [random](std::string& out) {
    for (int i = 0; i < 4096; ++i) out += random->below(100) == 0 ? "y\r\n" : "x\r\n";
  };
}

bool piece_of(std::string_view kind, Piece& piece) {
  if (kind == "sparse" || kind == "dense" || kind == "near-miss" || kind == "sparse-cr" ||
      kind == "cr-each") {
    piece = log_lines(kind);
  } else if (kind == "wrap1024" || kind == "wrap1023") {
    piece = wrapped(sparse_text(), kind == "wrap1024" ? 1024 : 1023);
  } else if (kind == "wrap-around") {
    piece = wrapped_around();
  } else if (kind == "lf-free") {
    piece = sparse_text();
  } else if (kind == "a-lines" || kind == "period1") {
    piece = periodic_lines("a");
  } else if (kind == "abab-lines" || kind == "period2") {
    piece = periodic_lines("ab");
  } else if (kind == "period3") {
    piece = periodic_lines("abc");
  } else if (kind == "period4") {
    piece = periodic_lines("abcd");
  } else if (kind == "cr-only") {
    piece = [](std::string& out) { out.append(4096, '\r'); };
  } else if (kind == "a-cr") {
    piece = [](std::string& out) { out += repeated("a\r", 2048); };
  } else if (kind == "shared-start" || kind == "shared-middle" || kind == "shared-end") {
    // The base text over and over: the strings' shared bytes are everywhere, never their
    // differing byte. Lines of 999 bytes and an LF.
    piece = wrapped([base = shared_base()](std::string& out) { out += base; }, 999);
  } else if (kind == "sjis-a" || kind == "sjis-hyo") {
    const std::string line = repeated(kind == "sjis-a" ? "\x82\xa0" : "\x95\x5c", 499) + "\r\n";
    piece = [line](std::string& out) { out += line; };
  } else if (kind == "alpha2" || kind == "alpha4") {
    auto random = std::make_shared<Random>(Random{kind == "alpha2" ? 22u : 44u});
    const std::string letters(alphabet_of(kind));
    piece = [random, letters](std::string& out) {
      for (int i = 0; i < 999; ++i) {
        out += letters[random->below(static_cast<std::uint32_t>(letters.size()))];
      }
      out += '\n';
    };
  } else if (kind == "kana4") {
    piece = kana_lines();
  } else if (kind == "ja-text") {
    piece = japanese_lines();
  } else if (kind == "numbers") {
    piece = number_lines();
  } else if (kind == "values") {
    piece = value_lines();
  } else if (kind == "x-lines") {
    piece = letter_lines();
  } else {
    return false;
  }
  return true;
}

const char* const kKinds[] = {
    "sparse",        "dense",       "near-miss", "sparse-cr", "cr-each",    "wrap1024",
    "wrap1023",      "wrap-around", "lf-free",   "a-lines",   "abab-lines", "period1",
    "period2",       "period3",     "period4",   "cr-only",   "a-cr",       "shared-start",
    "shared-middle", "shared-end",  "sjis-a",    "sjis-hyo",  "alpha2",     "alpha4",
    "kana4",         "ja-text",     "numbers",   "values",    "x-lines",    "oneline"};

int usage() {
  std::fprintf(stderr,
               "usage: make_log SIZE_IN_MIB [KIND] > file\n"
               "       make_log --strings SET\n"
               "       make_log --kinds | --sets\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return usage();
  const std::string_view first = argv[1];
  if (first == "--kinds" || first == "--sets") {
    if (argc != 2) return usage();
    if (first == "--kinds") {
      for (const char* kind : kKinds) std::printf("%s\n", kind);
    } else {
      for (const char* set : kSets) std::printf("%s\n", set);
    }
    return 0;
  }
  if (first == "--strings") {
    Strings strings;
    if (argc != 3 || !strings_of(argv[2], strings)) return usage();
    for (const std::string& s : strings) std::printf("%s\n", argument_line(s).c_str());
    return 0;
  }
  const std::string_view kind = argc == 3 ? argv[2] : "sparse";
  if (kind == "oneline") {  // one line of the sparse log, for timing the start-up
    std::string line;
    Random random{20101203};
    append_sparse_line(line, random, 0);
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
  }
  Piece piece;
  if (!piece_of(kind, piece)) return usage();
  const std::uint64_t target = std::strtoull(argv[1], nullptr, 10) << 20;
  std::string chunk;
  std::uint64_t written = 0;
  while (written < target) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) piece(chunk);
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    written += chunk.size();
  }
  return 0;
}
