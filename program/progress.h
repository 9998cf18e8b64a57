// Progress of long work on the error stream: on a terminal one line redrawn in place
// (share done, elapsed time, speed, time left); elsewhere (a log, a pipe) a line every few
// seconds; nothing at all when quiet. Work that ends within a second shows nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace program {

class Progress {
 public:
  // `total` of the work in counted steps; `unit` names `per_unit` steps ("frames", or
  // "s of sound" with the sample rate as per_unit), `speed` its rate ("frames/s", or "s of
  // sound a second").
  Progress(int64_t total, std::string unit, std::string speed, bool quiet, double per_unit = 1);
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(int64_t done);
  // Clears the terminal line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Show(int64_t done, double elapsed);

  int64_t total_;
  std::string unit_;
  std::string speed_;
  double per_unit_;
  bool quiet_;
  bool terminal_;
  bool line_open_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point next_;
};

}  // namespace program
