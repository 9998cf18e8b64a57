// build/korchid-capture: the intro rendered on a virtual clock to pictures, sound and video.
#include <cstdio>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "tools/korchid-capture/capture_options.h"
#include "tools/korchid-capture/capture_run.h"

int main(int argc, char** argv) {
  const capture::ParsedOptions parsed =
      capture::ParseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "korchid-capture: %s\nTry 'korchid-capture --help'.\n",
                 parsed.error.c_str());
    return capture::kBadOptions;
  }
  if (parsed.options->help) {
    std::fputs(capture::CaptureUsage().c_str(), stdout);
    return capture::kDone;
  }
  capture::ShowProgram intro;
  intro.entry = &RunIntro;
  intro.frames_drawn = &PulseCounter;
  intro.height_field = &HeightField;
  intro.back_buffer = &BackBuffer;
  intro.glyph_atlas = &GlyphAtlas[0][0][0];
  intro.glyph_atlas_bytes = sizeof GlyphAtlas;
  return capture::RunCapture(*parsed.options, intro);
}
