// Runs one of the project's programs as a user would, and returns what it said and its
// exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct CommandRun {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out, err;
};

struct CommandOptions {
  std::filesystem::path folder{};          // where it runs; empty: this process's folder
  std::vector<std::string> environment{};  // NAME=value, over this process's environment
  // Stopped (status -1) after this many seconds; 0: no limit. For a program that should
  // end at once but might run in real time instead.
  int time_limit_seconds = 0;
};

// argv[0] is the program: a path, or a name looked up on this process's PATH. Standard input
// is /dev/null; the output streams are read back whole once the program has ended.
CommandRun RunCommand(const std::vector<std::string>& argv, const CommandOptions& options = {});

// The words of an option line, split at spaces: {program} + Words("--log 10 a.mod").
std::vector<std::string> Words(const std::string& line);

}  // namespace test_support
