// build/korchid-capture: the intro rendered on a virtual clock to pictures, sound and video.
#include "host/program/command_line.h"
#include "host/program/program_start.h"
#include "intro/intro.h"
#include "intro/intro_state.h"
#include "tools/korchid-capture/capture_options.h"
#include "tools/korchid-capture/capture_run.h"

int main(int argc, char** argv) {
  host::StartProgram();
  capture::CaptureOptions options;
  const auto app = capture::CaptureCommandLine(options);
  if (const auto exit = host::ReadCommandLine(*app, argc, argv)) return *exit;
  capture::ShowProgram intro;
  intro.entry = &RunIntro;
  intro.frames_drawn = &PulseCounter;
  intro.height_field = &HeightField;
  intro.back_buffer = &BackBuffer;
  intro.glyph_atlas = &GlyphAtlas[0][0][0];
  intro.glyph_atlas_bytes = sizeof GlyphAtlas;
  return capture::RunCapture(options, intro);
}
