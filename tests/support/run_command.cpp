/*
 * Starts the tests' programs with posix_spawnp. Standard input comes from /dev/null, and each
 * output stream goes to a file in the StartedProgram's own ScratchFolder; both files are read back
 * once the program has ended. The child's environment is this process's, with each override
 * replacing the variable of the same name. Wait polls waitpid until the program exits or the time
 * limit passes, then kills it; the destructor kills and reaps a child that was never waited for.
 */
#include "tests/support/run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <system_error>
#include <thread>

#include "tests/support/files.h"

// POSIX declares environ without putting it in a header.
extern char** environ;

namespace test_support {
namespace {

// This process's environment with the given NAME=value entries in place of its own.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its '=', so an override of PATH= does not catch PATHX=. An entry with no '='
    // gives npos + 1 = 0 and so an empty name, which every override starts with.
    const std::string name = text.substr(0, text.find('=') + 1);
    bool overridden = false;
    for (const std::string& o : overrides) overridden = overridden || o.rfind(name, 0) == 0;
    if (!overridden) entries.push_back(text);
  }
  // Overrides go after the kept entries, in the order given.
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// The pointers aim into the strings' buffers, so the strings must stay alive and unchanged while
// the pointers are used.
std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The wait status, or -1 when the program had to be stopped or could not be waited for.
int WaitFor(pid_t pid, int time_limit_seconds) {
  int status = 0;
  // A limit of 0 or less waits without a deadline.
  if (time_limit_seconds <= 0) return waitpid(pid, &status, 0) == pid ? status : -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    // waitpid returns 0 while the child runs, and a negative value when it cannot wait.
    if (ended < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The blocking waitpid after SIGKILL reaps the child, so no zombie is left.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const CommandOptions& options)
    : time_limit_seconds_(options.time_limit_seconds) {
  if (argv.empty()) return;
  // streams_ is built before this body runs, so the output files are always in a folder of their
  // own, never in options.folder.
  const std::string out = (streams_ / "out").string(), err = (streams_ / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.own_process_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 makes the child the leader of a new group whose id is its pid.
    posix_spawnattr_setpgroup(&attributes, 0);
  }

  std::vector<std::string> words = argv, environment = Environment(options.environment);
  const std::vector<char*> word_pointers = NullTerminated(words);
  const std::vector<char*> environment_pointers = NullTerminated(environment);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, word_pointers[0], &actions, &attributes,
                                   word_pointers.data(), environment_pointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself. pid_ stays -1, so Wait returns start_error_ as
  // err.
  if (spawned != 0) {
    start_error_ = "cannot start " + argv[0] + ": " + std::generic_category().message(spawned);
    return;
  }
  pid_ = pid;
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

CommandRun StartedProgram::Wait() {
  CommandRun run;
  if (pid_ <= 0) {
    run.err = start_error_;
    return run;
  }
  const int status = WaitFor(pid_, time_limit_seconds_);
  // Cleared so that the destructor never signals a pid that has already been reaped.
  pid_ = -1;
  if (status >= 0 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // A program ended by signal N reports 128 + N, so SIGTERM (15) gives 143. A kill at the time
  // limit makes WaitFor return -1, and status stays -1.
  if (status >= 0 && WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  run.out = ReadText(streams_ / "out");
  run.err = ReadText(streams_ / "err");
  return run;
}

CommandRun RunCommand(const std::vector<std::string>& argv, const CommandOptions& options) {
  return StartedProgram(argv, options).Wait();
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // operator>> splits at any whitespace and knows no quoting.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace test_support
