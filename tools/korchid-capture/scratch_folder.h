// A private folder for the scratch files of a run (the video's pictures and sound before
// ffmpeg joins them): made by mkdtemp under a name no one can guess or plant anything at,
// open to its owner alone, and removed with what it holds on every way out: the end of the
// run, a failure, and a signal (program/termination.h).
#pragma once

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace capture {

class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();  // removes it with everything in it

  // Makes it in `parent`. Returns an empty string, or what went wrong.
  std::string Make(const std::filesystem::path& parent);
  // From now on a signal removes these files of it, then the folder itself: call it once the
  // files that register themselves (files/output_file.h) are open, since the handler
  // removes in the order of registration and a folder only once it is empty.
  void RemoveOnSignal(const std::vector<std::string>& names);

  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::vector<int> signal_slots_;
};

// Holds every signal while it lives: the setting up of a scratch folder, between its making
// and its registration, is not cut by a signal that would leave it behind.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace capture
