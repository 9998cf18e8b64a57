// korchid-play's command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "sound/sound_file.h"

struct PlayCommand {
  enum class Mode { kRealTime, kWav, kVgm, kLog };
  Mode mode = Mode::kRealTime;
  std::string module_path;
  std::string wav_path;
  sound::SoundFormat wav_format;
  std::string vgm_path;
  double seconds = 0;  // 0: one loop of the song
  int64_t log_ticks = 0;
  bool quiet = false;  // no player screen, no progress
};

// Every option of the program and what it means; reading the command line fills `command`.
std::unique_ptr<CLI::App> PlayCommandLine(PlayCommand& command);
