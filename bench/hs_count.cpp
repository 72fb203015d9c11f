// A peer for the benchmark, built only where the Hyperscan library is installed: counts
// every match of each comparison string over the whole file (one stream, no records),
// and prints the totals. It takes the file and the strings as quillstone does, with the
// same escapes; other options are not supported.
//   hs_count -fFILE STRING...
#include <hs/hs.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/escapes.h"

namespace {

int on_match(unsigned int id, unsigned long long, unsigned long long, unsigned int, void* context) {
  ++static_cast<std::uint64_t*>(context)[id];
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  std::vector<std::string> strings;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-f", 2) == 0) {
      path = argv[i] + 2;
    } else if (argv[i][0] == '-' && std::strchr("chlp", argv[i][1]) && argv[i][1] != 0) {
      std::fprintf(stderr, "hs_count: only -f and strings\n");
      return 2;
    } else {
      strings.push_back(quillstone::decode_escapes(argv[i]));
    }
  }
  if (!path || strings.empty()) return 2;
  std::vector<const char*> expressions;
  std::vector<std::size_t> lengths;
  std::vector<unsigned> ids;
  std::vector<unsigned> flags(strings.size(), 0);
  for (std::size_t k = 0; k < strings.size(); ++k) {
    expressions.push_back(strings[k].data());
    lengths.push_back(strings[k].size());
    ids.push_back(static_cast<unsigned>(k));
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned>(strings.size()), HS_MODE_STREAM, nullptr,
                           &database, &error) != HS_SUCCESS) {
    std::fprintf(stderr, "hs_count: %s\n", error->message);
    return 2;
  }
  hs_scratch_t* scratch = nullptr;
  hs_stream_t* stream = nullptr;
  if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS ||
      hs_open_stream(database, 0, &stream) != HS_SUCCESS) {
    return 2;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 2;
  std::vector<std::uint64_t> totals(strings.size(), 0);
  std::vector<char> block(256 * 1024);
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file)) > 0;) {
    hs_scan_stream(stream, block.data(), static_cast<unsigned>(got), 0, scratch, on_match,
                   totals.data());
  }
  hs_close_stream(stream, scratch, on_match, totals.data());
  std::fclose(file);
  for (const std::uint64_t total : totals)
    std::printf("%llu,", static_cast<unsigned long long>(total));
  std::printf("\n");
  hs_free_scratch(scratch);
  hs_free_database(database);
  return 0;
}
