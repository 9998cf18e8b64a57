// One capture from start to end: checks the options against the file system, runs the
// show, writes the files under passing names and gives them their names when all is done.
#pragma once

#include "host/headless/show_recorder.h"
#include "tools/korchid-capture/capture_options.h"

namespace capture {

// The recorder is the headless host's (the browser's still pictures use it too).
using host::FrameMemory;
using host::kImageBytes;
using host::Picture;
using host::RecordingPlan;
using host::RecordingResult;
using host::RecordShow;
using host::ShowProgram;

enum ExitStatus : int {
  kDone = 0,
  kFailed = 1,      // a file could not be written, ffmpeg failed, or the program stopped
  kBadOptions = 2,  // nothing has been written
  // 128 + N when stopped by signal N: host/program/termination.h ends the program.
};

ExitStatus RunCapture(const CaptureOptions& options, const ShowProgram& program);

}  // namespace capture
