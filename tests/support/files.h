// Files for tests: a scratch folder of their own, reading a file back whole and writing
// one, and waiting for a file that a program started in the background writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // The names of the files in it, hidden ones included.
  std::set<std::string> Files() const;

 private:
  std::filesystem::path path_;
};

// Empty when the file cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

// Waits until a file whose name contains `part` is in the folder (or a folder in it) with at least
// `bytes` in it (at most a minute); true when one came.
bool WaitForFile(const std::filesystem::path& folder, const std::string& part, uintmax_t bytes = 0);

}  // namespace test_support
