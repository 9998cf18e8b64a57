// Helpers for the capture tests: a scratch folder, running the command, reading its files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace capture_test {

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

struct CommandResult {
  int status = -1;
  std::string out, err;
};

// Runs build/korchid-capture with the arguments in the folder, after the shell words in
// `environment` (e.g. "PATH=/nowhere").
CommandResult RunCapture(const std::filesystem::path& folder, const std::string& args,
                         const std::string& environment = "");

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

struct DecodedPng {
  uint32_t width = 0, height = 0;
  int colour_type = -1, bit_depth = 0;
  std::vector<uint8_t> palette;  // red, green, blue per entry
  std::vector<uint8_t> pixels;   // one palette index a pixel
  std::string error;
};
DecodedPng ReadIndexedPngFile(const std::filesystem::path& path);

}  // namespace capture_test
