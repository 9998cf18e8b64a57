// build/korchid: the intro in a window, with its music when there is an audio device.
#include "intro/driver.h"
#include "platform/sdl_host.h"

int main() {
  pc::RealTimeOptions options;
  options.title = "K-ORCHID";
  return pc::RunRealTime(&RunIntro, options);
}
