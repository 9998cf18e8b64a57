// The intro in a web page. index.html runs it in real time after a click or a key press;
// index.html?still=F&seed=N shows frame F of the run with seed N.
#include <cmath>
#include <cstdint>

#include "app/page/still_picture.h"
#include "host/time_of_day.h"
#include "host/web/browser_host.h"
#include "host/web/page.h"
#include "intro/intro.h"
#include "pc/timing.h"

namespace {

constexpr double kLastSeed = 1573039;  // BIOS ticks: a day less one

bool IsWhole(double n, double low, double high) {
  return std::isfinite(n) && n == std::floor(n) && n >= low && n <= high;
}

int ShowStillFromAddress(double frame, double seed) {
  if (!IsWhole(frame, 1, 1e9) || !IsWhole(seed, 0, kLastSeed)) {
    korchid_show_message("still=F needs a frame number from 1, seed=N a number 0..1573039");
    korchid_set_state("error");
    return 2;
  }
  if (!page::ShowStill(int64_t(frame), uint32_t(seed))) {
    korchid_show_message("the show ended before that frame");
    korchid_set_state("error");
    return 1;
  }
  korchid_set_state("done");
  return 0;
}

}  // namespace

int main() {
  const double still = korchid_query_number("still");
  const double seed = korchid_query_number("seed");
  if (!std::isnan(still)) return ShowStillFromAddress(still, std::isnan(seed) ? 0 : seed);

  korchid_wait_for_start(pc::timing::kSampleRate);
  for (;;) {
    korchid_set_state("running");
    const uint32_t ticks =
        IsWhole(seed, 0, kLastSeed) ? uint32_t(seed) : host::TicksSinceMidnight();
    host::web::RunInPage(&RunIntro, ticks);
    korchid_set_state("ended");
    korchid_wait_for_replay();
  }
}
