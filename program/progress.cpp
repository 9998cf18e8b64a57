/*
 * Reports the progress of long work on stderr, throttled by a steady clock. Update shows nothing
 * until a second after construction, and after that at most every 200 ms on a terminal or every 5
 * s elsewhere. Show builds the numbers and either redraws a bar in place or writes a log line.
 * Finish erases an open terminal line, and NoteOpenTerminalLine keeps the termination code's
 * handler informed so that it clears the line too.
 */
#include "program/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "program/messages.h"
#include "program/termination.h"

namespace program {
namespace {

constexpr auto kFirstShow = std::chrono::seconds(1);
constexpr auto kTerminalInterval = std::chrono::milliseconds(200);
constexpr auto kLogInterval = std::chrono::seconds(5);
constexpr int kBarWidth = 24;

// "0:07", "12:30", "2:03:04".
std::string Duration(double seconds) {
  // The value is rounded to whole seconds: 3725 gives "1:02:05", and 59.6 gives "1:00".
  const auto whole = int64_t(std::llround(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(whole / 3600),
                  (long long)(whole / 60 % 60), (long long)(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(whole / 60),
                  (long long)(whole % 60));
  }
  return text;
}

}  // namespace

Progress::Progress(int64_t total, std::string unit, std::string speed, bool quiet, double per_unit)
    : total_(std::max<int64_t>(total, 1)),
      unit_(std::move(unit)),
      speed_(std::move(speed)),
      per_unit_(per_unit),
      quiet_(quiet),
      terminal_(isatty(STDERR_FILENO) != 0) {
  next_ = start_ + kFirstShow;
}

void Progress::Update(int64_t done) {
  if (quiet_) return;
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  // The next show is timed from now, not from the previous due time, so a late Update does not
  // cause a burst of lines.
  next_ = now + (terminal_ ? Clock::duration(kTerminalInterval) : Clock::duration(kLogInterval));
  Show(done, std::chrono::duration<double>(now - start_).count());
}

void Progress::Show(int64_t done, double elapsed) {
  const double share = std::clamp(double(done) / double(total_), 0.0, 1.0);
  const double speed = elapsed > 0 ? double(done) / per_unit_ / elapsed : 0;
  // The time left assumes a steady rate: 25% done after 10 s gives 10 * 0.75 / 0.25 = 30 s. With
  // nothing done, it shows 0.
  const double left = share > 0 ? elapsed * (1 - share) / share : 0;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%3d%%  %.*f of %.*f %s  %s elapsed  %.1f %s  %s left",
                int(share * 100), per_unit_ == 1 ? 0 : 1, double(done) / per_unit_,
                per_unit_ == 1 ? 0 : 1, double(total_) / per_unit_, unit_.c_str(),
                Duration(elapsed).c_str(), speed, speed_.c_str(), Duration(left).c_str());
  if (terminal_) {
    const int filled = int(share * kBarWidth);
    const std::string bar =
        std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.');
    // \033[K erases the rest of the line, so a shorter line leaves nothing behind.
    std::fprintf(stderr, "\r[%s] %s\033[K", bar.c_str(), numbers);
    line_open_ = true;
    NoteOpenTerminalLine(true);
  } else {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), numbers);
  }
  std::fflush(stderr);
}

void Progress::Finish() {
  if (!line_open_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  line_open_ = false;
  NoteOpenTerminalLine(false);
}

}  // namespace program
