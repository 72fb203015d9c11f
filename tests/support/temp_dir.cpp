/*
 * Gives a test a randomly named folder and makes it the working directory of the whole process
 * until destruction.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <random>

namespace quillstone::testing {

ScopedWorkDir::ScopedWorkDir() : previous_(std::filesystem::current_path()) {
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() /
          ("quillstone-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir() {
  std::error_code ignored;
  // Leaves the folder before deleting it, as Windows refuses to remove a current directory; the
  // error_code overloads report failures without throwing.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScopedWorkDir::write_file(const std::string& name, std::string_view bytes) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quillstone::testing
