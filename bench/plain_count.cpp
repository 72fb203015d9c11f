// The straightforward design, kept as the benchmark's yardstick: read records of at most
// 1024 bytes with fgets and search each comparison string, and the marker, with a strstr
// loop. Takes a subset of quillstone's arguments and prints the same data row (with LF
// line ends), so the benchmark can check that both count alike.
//   plain_count -fFILE [-c] [-lMARKER -pLENGTH] STRING...
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* path = nullptr;
  const char* marker = nullptr;
  const char* strings[20];
  int string_count = 0;
  long max_run = -1;
  long length = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-f", 2) == 0)
      path = argv[i] + 2;
    else if (std::strncmp(argv[i], "-c", 2) == 0)
      max_run = 0;
    else if (std::strncmp(argv[i], "-l", 2) == 0)
      marker = argv[i] + 2;
    else if (std::strncmp(argv[i], "-p", 2) == 0)
      length = std::atol(argv[i] + 2);
    else if (string_count < 20)
      strings[string_count++] = argv[i];
  }
  std::FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file || string_count == 0) return 2;

  long totals[20] = {};
  long run = 0;
  char values[30][17] = {};
  int value_count = 0;
  char record[1025];
  while (std::fgets(record, sizeof record, file)) {
    run = std::strstr(record, strings[0]) ? run + 1 : 0;
    if (max_run >= 0 && run > max_run) max_run = run;
    for (int k = 0; k < string_count; ++k) {
      for (const char* at = std::strstr(record, strings[k]); at;
           at = std::strstr(at + 1, strings[k]))
        ++totals[k];
    }
    if (!marker) continue;
    for (const char* at = std::strstr(record, marker); at; at = std::strstr(at + 1, marker)) {
      const char* value = at + std::strlen(marker);
      int slot = 0;
      while (slot < value_count && std::memcmp(values[slot], value, length) != 0) ++slot;
      if (slot == value_count && value_count < 30 && value[0] != 0) {
        std::memcpy(values[value_count++], value, length);
      }
    }
  }
  std::fclose(file);

  std::printf("=\"%s\",", path);
  if (max_run >= 0) std::printf("%ld,", max_run);
  for (int k = 0; k < string_count; ++k) std::printf("%ld,", totals[k]);
  if (marker) {
    std::printf("%d,", value_count);
    for (int slot = 0; slot < value_count; ++slot) std::printf("=\"%s\",", values[slot]);
  }
  std::printf("\n");
  return 0;
}
