/*
 * Manages a scratch folder's lifetime. Make creates the folder with mkdtemp, and RemoveOnSignal
 * registers its files and then the folder with the signal handler. The destructor deletes the tree
 * and unregisters those slots. SignalsHeld blocks signals for the span between making the folder
 * and registering it.
 */
#include "tools/korchid-capture/scratch_folder.h"

#include <pthread.h>
#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "program/messages.h"
#include "program/termination.h"

namespace capture {
namespace {

// mkdtemp replaces the six trailing X characters in place and creates the folder with mode 0700.
constexpr const char* kNamePattern = ".korchid-scratch-XXXXXX";

}  // namespace

ScratchFolder::~ScratchFolder() {
  // Make failed or was never called, so there is nothing to remove and no slot was registered.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Slots are dropped only after the tree is gone, so a signal arriving during removal still
  // cleans up.
  for (const int slot : signal_slots_) program::ForgetOnSignal(slot);
}

std::string ScratchFolder::Make(const std::filesystem::path& parent) {
  // An empty parent means the current folder; mkdtemp writes into the string's buffer, so it must
  // be a mutable copy.
  std::string name = (parent.empty() ? std::filesystem::path(".") : parent) / kNamePattern;
  if (mkdtemp(name.data()) == nullptr) {
    return "cannot make a scratch folder in " + (parent.empty() ? "." : parent.string()) + ": " +
           program::SystemError(errno);
  }
  path_ = name;
  return {};
}

void ScratchFolder::RemoveOnSignal(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    signal_slots_.push_back(program::RemoveOnSignal((path_ / name).c_str()));
  // The slots are kept so the destructor can unregister every one of them.
  signal_slots_.push_back(program::RemoveOnSignal(path_.c_str()));
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  // SIGKILL and SIGSTOP cannot be blocked; every other signal waits until the destructor restores
  // the saved mask.
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace capture
