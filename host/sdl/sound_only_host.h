// A real-time host with sound and no window, for a program that only plays music: the
// sound device's callback drives the machine's timer, and reading the retrace status
// waits for the wall clock's retrace, so the program can pace itself by it. The program
// reads the keyboard of its terminal itself; signals are left to it too.
#pragma once

#include <string>

#include "sound/sound_controls.h"

namespace host {

struct SoundOnlyResult {
  int status = 0;        // the program's exit status
  std::string no_sound;  // when set: why there is no sound device; the program did not run
};

// Runs the program's entry on a fresh machine with the FM chip on the sound device. The
// controls, when given, act on the sound while it plays.
SoundOnlyResult RunWithSoundOnly(void (*entry)(), sound::SoundControls* controls);

}  // namespace host
