// The terminal while the player runs: keys read one by one without echo, the cursor
// hidden while the screen is drawn, and both put back on every way out: a normal end,
// Esc, Ctrl+C and the other stop signals, and a crash signal (after which the program
// still dies of that signal).
#pragma once

#include <string>

class TerminalSession {
 public:
  enum class Key { kNone, kPause, kVolumeUp, kVolumeDown, kMute, kStop };

  // `screen`: stdout shows the redrawn screen (hide the cursor while it does).
  explicit TerminalSession(bool screen);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The next key pressed, if any; kStop also when a stop signal has come.
  Key NextKey();
  // The stop signal that came (SIGINT, SIGTERM, SIGHUP), else 0.
  static int StopSignal();
  // Writes the text to stdout as it is, at once.
  static void Write(const std::string& text);
};
