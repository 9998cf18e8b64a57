// Output files that appear under their names only when the whole capture has succeeded:
// each is written under a passing name beside its final place and renamed at the end.
// Whatever has not been committed is removed when the object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace capture {

class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles() { Discard(); }

  // The name to write the file under until it is committed.
  std::filesystem::path Stage(const std::filesystem::path& final_path);
  // Renames every staged file to its final name. Returns an empty string on success.
  std::string CommitAll();
  // Removes every staged file that has not been committed.
  void Discard();
  size_t size() const { return staged_.size(); }

 private:
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged_;  // part, final
};

}  // namespace capture
