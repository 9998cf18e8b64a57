// Running the built programs as a user does, and a scratch folder for their files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tools_test {

// A fresh folder, removed with everything in it when the object goes.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names in it, hidden ones included.
  std::set<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

struct Finished {
  int status = -1;  // the exit status, or 128 + N for a program killed by signal N
  std::string out, err;
};

// A program started in the background, in a process group of its own, its output kept.
class Started {
 public:
  Started(const std::vector<std::string>& command, const std::filesystem::path& folder);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  pid_t pid() const { return pid_; }
  Finished Wait();

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_, err_;
};

// Runs the program in the folder and waits for it.
Finished RunProgram(const std::vector<std::string>& command, const std::filesystem::path& folder);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Waits until a file whose name contains `part` is in the folder with at least `bytes`
// in it (at most a minute); true when one came.
bool WaitForFile(const std::filesystem::path& folder, const std::string& part, uintmax_t bytes = 0);

}  // namespace tools_test
