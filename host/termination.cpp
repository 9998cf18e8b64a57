/*
 * Keeps tables of paths and child processes to clear up if SIGINT, SIGTERM, SIGHUP or SIGQUIT ends
 * the process. The functions that add and forget entries change the tables with those signals
 * blocked, so the handler never meets a half-written entry. The handler kills and reaps each
 * child, removes each listed file or empty folder, clears an open terminal line, prints the
 * signal's name, and exits with 128 plus its number. ExitCleanlyOnSignals installs the handler.
 */
#include "host/termination.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/messages.h"

namespace host {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kLongestPath = 4096;
constexpr size_t kSlots = 64;

// path is written before used is set to 1, so the handler reads only complete paths.
struct Slot {
  volatile sig_atomic_t used = 0;
  char path[kLongestPath] = {};
};

std::array<Slot, kSlots> g_files;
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
  for (Slot& slot : g_files) {
    if (slot.used == 0) continue;
    // unlink fails on a folder, so rmdir is tried next.
    if (unlink(slot.path) != 0) rmdir(slot.path);  // a folder goes only when empty
  }
  if (g_terminal_line_open != 0) Say("\r\033[K");
  Say(ProgramName());
  Say(": stopped by ");
  Say(SignalName(signal));
  Say("\n");
  // _exit skips atexit handlers and stdio flushing; SIGINT (2) exits with status 130.
  _exit(128 + signal);
}

}  // namespace

void ExitCleanlyOnSignals() {
  struct sigaction action = {};
  action.sa_handler = &OnTerminatingSignal;
  sigemptyset(&action.sa_mask);
  // Every listed signal is blocked while the handler runs, so a second one can't interrupt the
  // cleanup.
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

int RemoveOnSignal(const char* path) {
  // A path that doesn't fit, with its terminator, in 4096 bytes is refused with -1, as is any path
  // when the table is full. Otherwise the slot's index is returned for ForgetOnSignal.
  if (std::strlen(path) >= kLongestPath) return -1;
  const SignalsHeld held;
  for (size_t i = 0; i < kSlots; ++i) {
    Slot& slot = g_files[i];
    if (slot.used != 0) continue;
    std::strcpy(slot.path, path);
    slot.used = 1;
    return int(i);
  }
  return -1;
}

void ForgetOnSignal(int slot) {
  if (slot < 0 || size_t(slot) >= kSlots) return;
  const SignalsHeld held;
  g_files[size_t(slot)].used = 0;
}

void StopOnSignal(pid_t child) {
  const SignalsHeld held;
  for (volatile pid_t& entry : g_children) {
    // Takes the first free entry; when all 8 are taken, the child is not recorded.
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

}  // namespace host
