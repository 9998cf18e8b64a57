// korchid-play: plays, renders or logs a music module through the intro's player.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/korchid-play/command_line.h"
#include "tools/korchid-play/module_file.h"
#include "tools/korchid-play/player_screen.h"
#include "tools/korchid-play/realtime_play.h"
#include "tools/korchid-play/register_log.h"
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
  if (const auto error = RenderWav(module, samples, command.wav_path, host::SoundFormat{})) {
    std::fprintf(stderr, "korchid-play: %s\n", error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const auto command = ParseCommandLine(args);
  if (!command) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const LoadedModule module = LoadModuleFile(command->module_path);
  if (module.status != 0) {
    std::fprintf(stderr, "korchid-play: %s\n", module.error.c_str());
    return module.status;
  }
  switch (command->mode) {
    case PlayCommand::Mode::kWav:
      return RenderWavFile(*command, module.bytes);
    case PlayCommand::Mode::kLog:
      std::ios::sync_with_stdio(false);
      WriteRegisterLog(module.bytes, command->log_ticks, std::cout);
      std::cout.flush();
      return std::cout ? 0 : 1;
    case PlayCommand::Mode::kRealTime:
      break;
  }
  return PlayRealTime(module.bytes, SongTitle(module.bytes, command->module_path), false);
}
