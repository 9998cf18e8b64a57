// korchid-play: plays, renders or logs a music module through the intro's player.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/messages.h"
#include "pc/timing.h"
#include "tools/korchid-play/command_line.h"
#include "tools/korchid-play/module_file.h"
#include "tools/korchid-play/player_screen.h"
#include "tools/korchid-play/realtime_play.h"
#include "tools/korchid-play/register_log.h"
#include "tools/korchid-play/vgm_render.h"
#include "tools/korchid-play/wav_render.h"

namespace {

constexpr double kLoopSearchSeconds = 600;
constexpr double kSecondsWithoutLoop = 180;

int RenderWavFile(const PlayCommand& command, const std::vector<uint8_t>& module) {
  int64_t samples = 0;
  if (command.seconds > 0) {
    samples = std::llround(command.seconds * host::kChipSampleRate);
  } else if (const auto loop = SongLoopSamples(module, kLoopSearchSeconds)) {
    samples = *loop;
  } else {
    std::fprintf(stderr, "korchid-play: the song does not loop within %g s; rendering %g s\n",
                 kLoopSearchSeconds, kSecondsWithoutLoop);
    samples = int64_t(kSecondsWithoutLoop * host::kChipSampleRate);
  }
  if (const auto error = RenderWav(module, samples, command.wav_path, command.wav_format)) {
    host::Complain(*error);
    return 1;
  }
  return 0;
}

// One loop of the song after its start, marked to loop; without a loop, a few minutes.
int RenderVgmFile(const PlayCommand& command, const std::vector<uint8_t>& module) {
  VgmSpan span;
  const std::vector<int64_t> loop = SongLoopClocks(module, 2 * kLoopSearchSeconds, 2);
  if (loop.size() == 2) {
    span.loop_clock = loop[0];
    span.end_clock = loop[1];
  } else {
    std::fprintf(stderr, "korchid-play: the song does not loop within %g s; writing %g s\n",
                 2 * kLoopSearchSeconds, kSecondsWithoutLoop);
    span.end_clock = int64_t(kSecondsWithoutLoop * pc::timing::kTimerHz);
  }
  const std::vector<uint8_t> vgm = RenderVgm(module, span);
  if (std::string error = WriteVgmFile(command.vgm_path, vgm); !error.empty()) {
    host::Complain(error);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  PlayCommand command;
  const auto app = PlayCommandLine(command);
  if (const auto exit = host::ReadCommandLine(*app, argc, argv)) return *exit;
  const LoadedModule module = LoadModuleFile(command.module_path);
  if (module.status != 0) {
    host::Complain(module.error);
    return module.status;
  }
  switch (command.mode) {
    case PlayCommand::Mode::kWav:
      return RenderWavFile(command, module.bytes);
    case PlayCommand::Mode::kVgm:
      return RenderVgmFile(command, module.bytes);
    case PlayCommand::Mode::kLog:
      std::ios::sync_with_stdio(false);
      WriteRegisterLog(module.bytes, command.log_ticks, std::cout);
      std::cout.flush();
      return std::cout ? 0 : 1;
    case PlayCommand::Mode::kRealTime:
      break;
  }
  return PlayRealTime(module.bytes, SongTitle(module.bytes, command.module_path), command.quiet);
}
