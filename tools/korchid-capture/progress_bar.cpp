/*
 * Draws the bar only when the error stream is a terminal. Each Update turns the count into tenths
 * of a per cent and redraws the line over itself with a carriage return, but only when that value
 * changes. Finish blanks the line once, and only if something was drawn.
 */
#include "tools/korchid-capture/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace capture {
namespace {
constexpr int kBarWidth = 40;
}

// A total of zero or less becomes 1, so Update never divides by zero.
ProgressBar::ProgressBar(int64_t total) : total_(total > 0 ? total : 1), shown_(isatty(2) != 0) {}

void ProgressBar::Update(int64_t done) {
  if (!shown_) return;
  // For example, with 3000 frames and 1500 done this gives 500, which fills 20 of the 40 cells and
  // prints 50.0%; at most 1001 distinct values exist, so redraws stay few however many frames
  // there are.
  const int permille = int(done * 1000 / total_);
  if (permille == drawn_) return;
  drawn_ = permille;
  const int filled = permille * kBarWidth / 1000;
  const std::string bar =
      std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.');
  std::fprintf(stderr, "\r[%s] frame %lld of %lld (%.1f%%)", bar.c_str(), (long long)done,
               (long long)total_, permille / 10.0);
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!shown_ || drawn_ < 0) return;
  // Overwrites the bar and its text with spaces, then returns to the start of the line; setting
  // drawn_ to -1 makes a second Finish do nothing.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 40, "");
  std::fflush(stderr);
  drawn_ = -1;
}

}  // namespace capture
