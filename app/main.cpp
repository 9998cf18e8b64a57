// build/korchid: the intro in a window, with its music when there is an audio device.
// F12 saves the picture on the screen as korchid-NNNN.png in the current folder.
#include <cstdio>

#include "intro/driver.h"
#include "platform/sdl_host.h"
#include "tools/korchid-capture/screenshot_file.h"

int main() {
  pc::RealTimeOptions options;
  options.title = "K-ORCHID";
  options.on_screenshot = [](const pc::Machine& machine) {
    const capture::SavedScreenshot saved = capture::SaveScreenshot(machine, ".");
    if (saved.error.empty()) {
      std::fprintf(stderr, "korchid: saved %s\n", saved.path.filename().c_str());
    } else {
      std::fprintf(stderr, "korchid: no screenshot: %s\n", saved.error.c_str());
    }
  };
  return pc::RunRealTime(&RunIntro, options);
}
