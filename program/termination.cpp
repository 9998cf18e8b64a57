#include "program/termination.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "program/messages.h"

namespace program {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The files to remove. The tables change only while the signals are held, so the handler
// never sees one half changed (the programs write their files from one thread).
std::vector<std::string> g_files;  // an empty path: a free slot
std::vector<size_t> g_free_slots;
std::array<volatile pid_t, 8> g_children = {};
volatile sig_atomic_t g_terminal_line_open = 0;

// Keeps the handler out while a table changes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void Say(const char* text) {
  const size_t length = std::strlen(text);
  if (write(STDERR_FILENO, text, length) < 0) return;  // nothing more can be done
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

// Only async-signal-safe calls from here on.
void OnTerminatingSignal(int signal) {
  for (volatile pid_t& child : g_children) {
    if (child <= 0) continue;
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
  }
  // Files first, then the folders they were in: a folder goes only once it is empty, in
  // whatever order the two were registered.
  for (const std::string& path : g_files)
    if (!path.empty()) unlink(path.c_str());
  for (const std::string& path : g_files)
    if (!path.empty()) rmdir(path.c_str());
  if (g_terminal_line_open != 0) Say("\r\033[K");
  Say(ProgramName());
  Say(": stopped by ");
  Say(SignalName(signal));
  Say("\n");
  _exit(128 + signal);
}

}  // namespace

void ExitCleanlyOnSignals() {
  struct sigaction action = {};
  action.sa_handler = &OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

int RemoveOnSignal(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  const SignalsHeld held;
  if (g_free_slots.empty()) {
    g_files.emplace_back(path);
    return int(g_files.size() - 1);
  }
  const size_t slot = g_free_slots.back();
  g_free_slots.pop_back();
  g_files[slot] = path;
  return int(slot);
}

void ForgetOnSignal(int slot) {
  if (slot < 0 || size_t(slot) >= g_files.size()) return;
  const SignalsHeld held;
  g_files[size_t(slot)].clear();
  g_free_slots.push_back(size_t(slot));
}

void StopOnSignal(pid_t child) {
  const SignalsHeld held;
  for (volatile pid_t& entry : g_children) {
    if (entry <= 0) {
      entry = child;
      return;
    }
  }
}

void ForgetChildOnSignal(pid_t child) {
  const SignalsHeld held;
  for (volatile pid_t& entry : g_children) {
    if (entry == child) entry = 0;
  }
}

void NoteOpenTerminalLine(bool open) { g_terminal_line_open = open ? 1 : 0; }

}  // namespace program
