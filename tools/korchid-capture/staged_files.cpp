/*
 * Tracks pairs of passing name and final name. Stage records a pair and returns the passing name
 * to write to. CommitAll renames the files newest first, and Discard, which the destructor calls,
 * deletes whatever is still staged.
 */
#include "tools/korchid-capture/staged_files.h"

#include <unistd.h>

#include <system_error>

namespace capture {

std::filesystem::path StagedFiles::Stage(const std::filesystem::path& final_path) {
  std::string name = ".";
  // For example, out/video.mp4 in process 4321 becomes out/.video.mp4.4321.part. It is hidden and
  // in the same folder, so the rename stays on one file system, and the process id keeps
  // concurrent runs apart.
  name.append(final_path.filename().string()).append(".").append(std::to_string(getpid()));
  std::filesystem::path part = final_path;
  part.replace_filename(name.append(".part"));
  staged_.emplace_back(part, final_path);
  return part;
}

std::string StagedFiles::CommitAll() {
  while (!staged_.empty()) {
    const auto& [part, final_path] = staged_.back();
    std::error_code error;
    std::filesystem::rename(part, final_path, error);
    // Stops at the first failure: that file and any staged before it stay in the list, so Discard
    // removes them, while files already renamed keep their final names.
    if (error) return final_path.string() + ": " + error.message();
    staged_.pop_back();
  }
  return {};
}

void StagedFiles::Discard() {
  for (const auto& [part, final_path] : staged_) {
    std::error_code ignored;
    // Errors are ignored, since a staged file may never have been created.
    std::filesystem::remove(part, ignored);
  }
  staged_.clear();
}

}  // namespace capture
