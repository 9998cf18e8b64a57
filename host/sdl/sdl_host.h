// The real-time host: the program runs in the main thread against a wall clock, the screen
// appears in an SDL window at every vertical retrace, keys reach port 60h as set-1 scan
// codes, and the FM chip plays through the audio device, whose callback also delivers the
// timer interrupts at exact positions of the sample stream.
//
// The host's own keys: Pause or P freezes the whole PC and resumes it where it stopped,
// + and - change the volume, M mutes, F11 or Alt+Enter toggles fullscreen, F12 saves the
// screen, Shift+F12 a large copy. The mouse pointer hides in fullscreen and after two
// seconds without motion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/sdl/presenter.h"
#include "pc/machine.h"
#include "picture/crt_scaler.h"

namespace host {

struct RealTimeOptions {
  std::string program = "korchid";  // starts every line the host says
  std::string title = "K-ORCHID";
  bool fullscreen = false;
  int window_w = 0, window_h = 0;  // 0: a whole multiple of 320 x 200 that fits the screen
  picture::Look look = picture::Look::kSharp;
  PresentPath present = PresentPath::kAuto;
  int volume = 100;  // percent
  bool mute = false;
  bool verbose = false;  // says how the picture is presented
  // The window's icon: size x size ARGB pixels, or empty.
  std::vector<uint32_t> icon;
  int icon_size = 0;
  // F12 in the window (sharp false) and Shift+F12 (sharp true): called with the machine at
  // a retrace, to save the screen.
  std::function<void(const pc::Machine&, bool sharp)> on_screenshot;
};

// What the run ended with, for the program to remember.
struct RealTimeResult {
  int status = 0;
  int stop_signal = 0;  // the signal that stopped it, or 0
  bool fullscreen = false;
  int window_w = 0, window_h = 0;  // the window's size out of fullscreen
  bool resized = false;            // not the size it opened with
};

// Runs the program's entry on a fresh machine in real time. The status is the program's,
// or 128 + N when signal N (Ctrl+C, SIGTERM, SIGHUP) stopped it after a clean shutdown.
// Without a display it prints one line and returns 1 without running the program. Without
// an audio device it says so in one line and a clock thread delivers the timer interrupts.
RealTimeResult RunRealTimeSession(void (*entry)(), const RealTimeOptions& options);

}  // namespace host
