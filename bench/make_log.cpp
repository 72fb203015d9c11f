// Writes a deterministic synthetic log of about the requested size to standard output:
// Shift_JIS messages, CR LF line ends, INFO/WARN/ERROR levels, ID= markers and now and
// then a line longer than 1024 bytes. The same size always gives the same bytes.
//   make_log SIZE_IN_MIB > file
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  std::uint32_t below(std::uint32_t n) { return next() % n; }
};

void append_line(std::string& out, Random& random, std::uint64_t line_number) {
  char stamp[64];
  const unsigned seconds = static_cast<unsigned>(line_number / 40);
  std::snprintf(stamp, sizeof stamp, "2026/12/%02u %02u:%02u:%02u.%03u ",
                1 + (seconds / 86400) % 28, (seconds / 3600) % 24, (seconds / 60) % 60,
                seconds % 60, static_cast<unsigned>(line_number % 1000));
  out += stamp;
  const std::uint32_t level = random.below(100);
  out += level < 3 ? "[ERROR] " : level < 10 ? "[WARN ] " : "[INFO ] ";
  out += kMessages[random.below(sizeof kMessages / sizeof kMessages[0])];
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_log SIZE_IN_MIB > file\n");
    return 2;
  }
  const std::uint64_t target = std::strtoull(argv[1], nullptr, 10) << 20;
  Random random{20101203};
  std::string chunk;
  std::uint64_t written = 0;
  std::uint64_t line_number = 0;
  while (written < target) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) append_line(chunk, random, line_number++);
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    written += chunk.size();
  }
  return 0;
}
