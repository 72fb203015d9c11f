#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillstone::testing {

/// A fresh folder that is also the working directory while it lives, so that tests can
/// name their files as short relative paths ("data.log") and see those names in rows.
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  /// Writes `bytes` to `name` inside the folder.
  void write_file(const std::string& name, std::string_view bytes) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace quillstone::testing
