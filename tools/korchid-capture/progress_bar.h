// A one-line progress bar on the error stream, drawn only when that stream is a terminal.
#pragma once

#include <cstdint>

namespace capture {

class ProgressBar {
 public:
  explicit ProgressBar(int64_t total);
  void Update(int64_t done);
  // Clears the line.
  void Finish();

 private:
  int64_t total_;
  bool shown_;
  int drawn_ = -1;  // the last width drawn, in tenths of a per cent
};

}  // namespace capture
