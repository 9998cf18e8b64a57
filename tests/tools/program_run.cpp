/*
 * Runs built programs as child processes for tests and gives back their exit status and output,
 * and keeps a scratch folder for their files. Started spawns the program at once with standard
 * input from /dev/null and both outputs sent to temporary files; Wait reaps it and reads those
 * files back; RunProgram does both in one call.
 */
#include "tests/tools/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tools_test {
namespace fs = std::filesystem;

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "korchid-tools-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed; without
  // a folder no test can go on.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::set<std::string> Scratch::Names() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Started::Started(const std::vector<std::string>& command, const fs::path& folder) {
  // Counts runs in this process, so the process id plus the count gives each run its own file
  // names, e.g. ...-4242-3.out for the third run.
  static int runs = 0;
  const std::string stem =
      fs::temp_directory_path() /
      ("korchid-tools-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
  out_ = stem + ".out";
  err_ = stem + ".err";
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // argv[0] is used as the path as it stands, with no PATH search; on failure pid_ is -1, so the
  // destructor kills nothing and Wait keeps status -1.
  if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

Started::~Started() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove(out_, ignored);
  fs::remove(err_, ignored);
}

Finished Started::Wait() {
  Finished finished;
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    // For example, exit(3) gives 3 and death by SIGKILL (9) gives 137; a failed waitpid keeps the
    // default -1.
    finished.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                      : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                            : -1;
  }
  pid_ = -1;
  finished.out = ReadFile(out_);
  finished.err = ReadFile(err_);
  return finished;
}

Finished RunProgram(const std::vector<std::string>& command, const fs::path& folder) {
  return Started(command, folder).Wait();
}

bool WaitForFile(const fs::path& folder, const std::string& part, uintmax_t bytes) {
  for (int i = 0; i < 6000; ++i) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::error_code gone;  // the file may go between the listing and the look at it
      // file_size reports an error by returning the largest uintmax_t, which passes any >= test,
      // so the error code has to be checked as well.
      if (entry.path().filename().string().find(part) != std::string::npos &&
          fs::file_size(entry.path(), gone) >= bytes && !gone) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace tools_test
