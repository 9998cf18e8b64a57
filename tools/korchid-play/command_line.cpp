#include "tools/korchid-play/command_line.h"

#include <charconv>
#include <cmath>

const char kUsage[] =
    "usage: korchid-play FILE\n"
    "         plays the module in real time; Esc or Ctrl+C stops it\n"
    "       korchid-play --wav OUT.wav [--seconds S] FILE\n"
    "         renders it to a 16-bit mono WAV file at 49,716 Hz: S seconds (up to 3600),\n"
    "         or else one loop of the song (3 minutes when it does not come back to its\n"
    "         start within 10 minutes)\n"
    "       korchid-play --log TICKS FILE\n"
    "         prints every register write from the start through TICKS timer interrupts:\n"
    "         'T RR VV' per FM register, 'T pit VV' per byte to the timer\n"
    "exit status: 0 done, 1 a file could not be read or written, 2 bad command line or module\n";

namespace {

constexpr double kMaxSeconds = 3600;

std::optional<int64_t> ParseTicks(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || value < 0) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0 ||
      value > kMaxSeconds)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<PlayCommand> ParseCommandLine(const std::vector<std::string>& args) {
  PlayCommand command;
  std::vector<std::string> files;
  bool seconds_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--wav" && has_value && command.mode == PlayCommand::Mode::kRealTime) {
      command.mode = PlayCommand::Mode::kWav;
      command.wav_path = args[++i];
    } else if (arg == "--log" && has_value && command.mode == PlayCommand::Mode::kRealTime) {
      const auto ticks = ParseTicks(args[++i]);
      if (!ticks) return std::nullopt;
      command.mode = PlayCommand::Mode::kLog;
      command.log_ticks = *ticks;
    } else if (arg == "--seconds" && has_value && !seconds_given) {
      const auto seconds = ParseSeconds(args[++i]);
      if (!seconds) return std::nullopt;
      command.seconds = *seconds;
      seconds_given = true;
    } else if (arg == "--") {
      files.insert(files.end(), args.begin() + long(i) + 1, args.end());
      break;
    } else if (!arg.empty() && arg[0] == '-') {
      return std::nullopt;
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) return std::nullopt;
  if (seconds_given && command.mode != PlayCommand::Mode::kWav) return std::nullopt;
  if (command.mode == PlayCommand::Mode::kWav && command.wav_path.empty()) return std::nullopt;
  command.module_path = files[0];
  return command;
}
