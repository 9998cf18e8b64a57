// Runs one of the project's programs as a user would, and returns what it said and its
// exit status: to its end (RunCommand), or in the background, to be signalled while it
// works (StartedProgram).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace test_support {

struct CommandRun {
  // The exit status, or 128 + N when signal N ended the program; -1 when it could not
  // start or was stopped at its time limit.
  int status = -1;
  std::string out, err;
};

struct CommandOptions {
  std::filesystem::path folder{};          // where it runs; empty: this process's folder
  std::vector<std::string> environment{};  // NAME=value, over this process's environment
  // Stopped (status -1) after this many seconds; 0: no limit. For a program that should
  // end at once but might run in real time instead.
  int time_limit_seconds = 0;
  // In a process group of its own, so that a signal to -pid() reaches the program and the
  // helpers it starts, as Ctrl+C in a terminal does.
  bool own_process_group = false;
};

// argv[0] is the program: a path, or a name looked up on this process's PATH. Standard input
// is /dev/null; the output streams go to files of their own, never into the folder the
// program runs in, and are read back whole once it has ended. A program still running when
// the object goes is killed and waited for.
class StartedProgram {
 public:
  explicit StartedProgram(const std::vector<std::string>& argv, const CommandOptions& options = {});
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }  // -1 when it could not start
  // Waits for its end (within the time limit) and reads what it said.
  CommandRun Wait();

 private:
  ScratchFolder streams_;
  pid_t pid_ = -1;
  int time_limit_seconds_ = 0;
  std::string start_error_;
};

// Starts the program and waits for it.
CommandRun RunCommand(const std::vector<std::string>& argv, const CommandOptions& options = {});

// The words of an option line, split at spaces: {program} + Words("--log 10 a.mod").
std::vector<std::string> Words(const std::string& line);

}  // namespace test_support
