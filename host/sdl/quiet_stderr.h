// The system libraries behind SDL (the sound server's and the display's clients, ALSA) print
// their own diagnostics on the error stream while SDL tries one driver after another. While
// a QuietStderr lives, file descriptor 2 points to /dev/null; the program says what matters
// in its own words afterwards.
#pragma once

namespace host {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace host
