// korchid-play's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlayCommand {
  enum class Mode { kRealTime, kWav, kLog };
  Mode mode = Mode::kRealTime;
  std::string module_path;
  std::string wav_path;
  double seconds = 0;  // 0: one loop of the song
  int64_t log_ticks = 0;
};

// Nothing when the arguments (without the program name) do not form a command.
std::optional<PlayCommand> ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsage[];
