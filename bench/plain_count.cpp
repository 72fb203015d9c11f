// The straightforward design, kept as the benchmark's yardstick: read lines of at most
// 1024 bytes with fgets and count each comparison string with a strstr loop.
//   plain_count FILE STRING...
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::FILE* file = std::fopen(argv[1], "r");
  if (!file) return 1;
  long totals[20] = {};
  const int strings = argc - 2 > 20 ? 20 : argc - 2;
  char record[1025];
  while (std::fgets(record, sizeof record, file)) {
    for (int k = 0; k < strings; ++k) {
      for (const char* at = std::strstr(record, argv[2 + k]); at; at = std::strstr(at + 1, argv[2 + k]))
        ++totals[k];
    }
  }
  for (int k = 0; k < strings; ++k) std::printf("%ld,", totals[k]);
  std::printf("\n");
  std::fclose(file);
  return 0;
}
