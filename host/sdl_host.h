// The real-time host: the program runs in the main thread against a wall clock, the screen
// appears in an SDL window at every vertical retrace, keys reach port 60h as set-1 scan
// codes, and the FM chip plays through the audio device, whose callback also delivers the
// timer interrupts at exact positions of the sample stream.
#pragma once

#include <functional>
#include <string>

#include "pc/machine.h"

namespace host {

struct RealTimeOptions {
  std::string title = "K-ORCHID";
  // Without a window the program runs with sound only; Esc on the terminal or Ctrl+C
  // puts the Esc press code on the keyboard port.
  bool window = true;
  // F12 in the window: called with the machine at a retrace, to save the screen.
  std::function<void(const pc::Machine&)> on_screenshot;
};

// Runs the program's entry on a fresh machine in real time and returns its exit status.
// Without a display it prints one line and returns 1 without running the program. Without
// an audio device the FM chip is absent and a clock thread delivers the timer interrupts.
int RunRealTime(void (*entry)(), const RealTimeOptions& options);

}  // namespace host
