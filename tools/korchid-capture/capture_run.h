// One capture from start to end: checks the options against the file system, runs the
// show, writes the files under passing names and gives them their names when all is done.
#pragma once

#include "recording/show_recorder.h"
#include "tools/korchid-capture/capture_options.h"

namespace capture {

// The recorder is the headless host's (the browser's still pictures use it too).
using recording::FrameMemory;
using recording::Picture;
using recording::RecordingPlan;
using recording::RecordingResult;
using recording::RecordShow;
using recording::ShowProgram;

enum ExitStatus : int {
  kDone = 0,
  kFailed = 1,      // a file could not be written, ffmpeg failed, or the program stopped
  kBadOptions = 2,  // nothing has been written
  // 128 + N when stopped by signal N: program/termination.h ends the program.
};

ExitStatus RunCapture(const CaptureOptions& options, const ShowProgram& program);

}  // namespace capture
