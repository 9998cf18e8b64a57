// build/korchid: the intro in a window, with its music when there is an audio device.
// F12 saves the picture on the screen as korchid-NNNN.png in the current folder.
#include <cstdio>
#include <cstring>

#include "host/screenshot_file.h"
#include "host/sdl_host.h"
#include "intro/intro.h"

namespace {

constexpr const char* kUsage =
    "usage: korchid\n"
    "Shows the K-ORCHID intro in a window, with its FM music when there is an audio device.\n"
    "  Esc or closing the window   ends it\n"
    "  F11 or Alt+Enter            toggles fullscreen\n"
    "  F12                         saves the picture as korchid-NNNN.png in this folder\n"
    "build/korchid-capture writes pictures, sound and video of the intro.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0;
    if (!help) std::fprintf(stderr, "korchid: takes no options: '%s'\n", argv[1]);
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  host::RealTimeOptions options;
  options.title = "K-ORCHID";
  options.on_screenshot = [](const pc::Machine& machine) {
    const host::SavedScreenshot saved = host::SaveScreenshot(machine, ".");
    if (saved.error.empty()) {
      std::fprintf(stderr, "korchid: saved %s\n", saved.path.filename().c_str());
    } else {
      std::fprintf(stderr, "korchid: no screenshot: %s\n", saved.error.c_str());
    }
  };
  return host::RunRealTime(&RunIntro, options);
}
