// korchid-play: plays, renders or logs a music module through the intro's player.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "pc/timing.h"
#include "program/command_line.h"
#include "program/messages.h"
#include "program/program_start.h"
#include "program/termination.h"
#include "tools/korchid-play/command_line.h"
#include "tools/korchid-play/module_file.h"
#include "tools/korchid-play/player_screen.h"
#include "tools/korchid-play/realtime_play.h"
#include "tools/korchid-play/register_log.h"
#include "tools/korchid-play/vgm_render.h"
#include "tools/korchid-play/wav_render.h"

namespace {

// How far the song is searched for a return to its start; the VGM search uses twice this.
constexpr double kLoopSearchSeconds = 600;
// How much is rendered or written when no loop is found.
constexpr double kSecondsWithoutLoop = 180;

int RenderWavFile(const PlayCommand& command, const std::vector<uint8_t>& module,
                  sound::SoundFile& wav) {
  int64_t samples = 0;
  if (command.seconds > 0) {
    // llround picks the nearest whole sample count, so even 0.001 s gives a length above zero.
    samples = std::llround(command.seconds * kWavSampleRate);
  } else if (const auto loop = SongLoopSamples(module, kLoopSearchSeconds)) {
    samples = *loop;
  } else {
    if (!command.quiet) {
      std::fprintf(stderr, "korchid-play: the song does not loop within %g s; rendering %g s\n",
                   kLoopSearchSeconds, kSecondsWithoutLoop);
    }
    // Unlike the VGM notice, this one is suppressed by --quiet along with progress.
    samples = int64_t(kSecondsWithoutLoop * kWavSampleRate);
  }
  if (const auto error = RenderWav(module, samples, wav, command.quiet)) {
    program::Complain(*error);
    return program::kFailed;
  }
  return program::kDone;
}

// Every register write to the standard output; the first failed write ends it.
int WriteLog(const PlayCommand& command, const std::vector<uint8_t>& module) {
  // Unties cout from C stdio so the many short writes are not synchronised one by one.
  std::ios::sync_with_stdio(false);
  // Cleared first so a nonzero value after a failed write came from that write; with none, a plain
  // message is used.
  errno = 0;
  WriteRegisterLog(module, command.log_ticks, std::cout);
  std::cout.flush();
  if (std::cout) return program::kDone;
  program::Complain("standard output: " +
                    (errno != 0 ? program::SystemError(errno) : std::string("cannot be written")));
  return program::kFailed;
}

// One loop of the song after its start, marked to loop; without a loop, a few minutes.
int RenderVgmFile(const PlayCommand& command, const std::vector<uint8_t>& module) {
  VgmSpan span;
  // Asks for two loop points: the first return to the start marks where the VGM loops, the second
  // where it ends.
  const std::vector<int64_t> loop = SongLoopClocks(module, 2 * kLoopSearchSeconds, 2);
  if (loop.size() == 2) {
    span.loop_clock = loop[0];
    span.end_clock = loop[1];
  } else {
    if (!command.quiet) {
      std::fprintf(stderr, "korchid-play: the song does not loop within %g s; writing %g s\n",
                   2 * kLoopSearchSeconds, kSecondsWithoutLoop);
    }
    // 180 seconds expressed in timer clocks, with no loop point set.
    span.end_clock = int64_t(kSecondsWithoutLoop * pc::timing::kTimerHz);
  }
  files::OutputFile file;
  // Each step runs only if the one before succeeded; the first error is the one reported.
  std::string error = file.Open(command.vgm_path, true);
  if (error.empty()) {
    const std::vector<uint8_t> vgm = RenderVgm(module, span);
    error = file.Write(vgm.data(), vgm.size());
  }
  if (error.empty()) error = file.Commit();
  if (!error.empty()) {
    program::Complain(error);
    return program::kFailed;
  }
  return program::kDone;
}

}  // namespace

int main(int argc, char** argv) {
  program::StartProgram();
  PlayCommand command;
  const auto app = PlayCommandLine(command);
  if (const auto exit = program::ReadCommandLine(*app, argc, argv)) return *exit;
  // Only the file-writing modes are given clean exits on signals.
  if (command.mode != PlayCommand::Mode::kRealTime) program::ExitCleanlyOnSignals();

  files::RunFiles files;
  files.AddInput("module", command.module_path);
  if (command.mode == PlayCommand::Mode::kWav) files.AddOutput("--wav", command.wav_path);
  if (command.mode == PlayCommand::Mode::kVgm) files.AddOutput("--vgm", command.vgm_path);
  // Checked before anything is read, so naming the module as an output is refused with exit status
  // 2.
  if (const std::string clash = files.Clash(); !clash.empty()) {
    program::Complain(clash);
    return program::kBadUsage;
  }
  const LoadedModule module = LoadModuleFile(command.module_path);
  if (module.status != 0) {
    program::Complain(module.error);
    // Passes on 1 for an unreadable file or 2 for a refused module, matching the footer's exit
    // statuses.
    return module.status;
  }
  switch (command.mode) {
    case PlayCommand::Mode::kWav: {
      sound::SoundFile wav(command.wav_format);  // opened first: a folder that cannot take it
      if (std::string error = wav.Open(command.wav_path); !error.empty()) {  // is found at once
        program::Complain(error);
        return program::kFailed;
      }
      // The WAV file is already open, so RenderWavFile only computes the length and renders.
      return RenderWavFile(command, module.bytes, wav);
    }
    case PlayCommand::Mode::kVgm:
      return RenderVgmFile(command, module.bytes);
    case PlayCommand::Mode::kLog:
      return WriteLog(command, module.bytes);
    case PlayCommand::Mode::kRealTime:
      break;
  }
  // Real-time play is the only mode that reaches here, with a title taken from the module or its
  // file name.
  return PlayRealTime(module.bytes, SongTitle(module.bytes, command.module_path), command.quiet);
}
