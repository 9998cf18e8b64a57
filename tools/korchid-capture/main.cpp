// build/korchid-capture: the intro rendered on a virtual clock to pictures, sound and video.
#include "program/command_line.h"
#include "program/program_start.h"
#include "recording/intro_show.h"
#include "tools/korchid-capture/capture_options.h"
#include "tools/korchid-capture/capture_run.h"

int main(int argc, char** argv) {
  program::StartProgram();
  capture::CaptureOptions options;
  const auto app = capture::CaptureCommandLine(options);
  if (const auto exit = program::ReadCommandLine(*app, argc, argv)) return *exit;
  return capture::RunCapture(options, recording::IntroShow());
}
