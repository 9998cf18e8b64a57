/*
 * Turns a PlayerView into text. ScreenLines gives the full screen: title, status line, one line
 * per channel, volume state and keys. ProgressLine gives a one-line summary, and SongTitle picks
 * the name to show. Time, Note and Bar format the fields they share.
 */
#include "tools/korchid-play/player_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr size_t kSongNameBytes = 24;  // the module's first field
constexpr int kBarWidth = 40;
constexpr double kBarRangeDb = 48;  // the bar's empty end
constexpr double kDbPerAttenuationStep = 0.1875;

constexpr const char* kNoteNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                      "F#", "G-", "G#", "A-", "A#", "B-"};

std::string Time(double seconds) {
  // For example, 75.36 s gives 753 tenths, so 753 / 600 is 1 minute, 753 / 10 % 60 is 15 seconds
  // and 753 % 10 is 3, printed as "1:15.3".
  const auto tenths = int64_t(seconds * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return text;
}

std::string Note(const ChannelView& channel) {
  // Notes run 1 to 12; anything else, such as 0 for silence, shows as "---". For example, note 10
  // in octave 4 gives "A-4".
  if (channel.note < 1 || channel.note > 12) return "---";
  return kNoteNames[channel.note - 1] + std::to_string(channel.octave);
}

std::string Bar(uint16_t attenuation) {
  const double db = attenuation * kDbPerAttenuationStep;
  // For example, 64 steps give 12 dB and fill 1 - 12/48 = 0.75 of 40 cells, 30 marks; 256 steps or
  // more reach 48 dB and leave it empty.
  const long width = std::lround(kBarWidth * std::clamp(1 - db / kBarRangeDb, 0.0, 1.0));
  return std::string(size_t(width), '#');
}

}  // namespace

std::vector<std::string> ScreenLines(const PlayerView& view) {
  std::vector<std::string> lines;
  lines.push_back("korchid-play  " + view.title);
  char status[128];
  std::snprintf(status, sizeof status, "time %s  position %d/%d  pattern %d  row %02d  speed %d",
                Time(view.seconds).c_str(), view.position, view.song_length, view.pattern, view.row,
                view.speed);
  lines.emplace_back(status);
  for (size_t c = 0; c < view.channels.size(); ++c) {
    const ChannelView& channel = view.channels[c];
    // Channels are numbered from 1 on screen.
    lines.push_back("  " + std::to_string(c + 1) + "  " + Note(channel) + "  " +
                    Bar(channel.attenuation));
  }
  std::string state = "volume " + std::to_string(view.volume_percent) + "%";
  if (view.muted) state += "  muted";
  if (view.paused) state += "  paused";
  lines.push_back(state);
  lines.emplace_back("Space pause  +/- volume  M mute  Esc or Ctrl+C stop");
  return lines;
}

std::string ProgressLine(const PlayerView& view) {
  return Time(view.seconds) + "  position " + std::to_string(view.position) + "/" +
         std::to_string(view.song_length) + "  pattern " + std::to_string(view.pattern);
}

std::string SongTitle(const std::vector<uint8_t>& module, const std::string& path) {
  std::string name;
  // Reads at most the first 24 bytes and stops at a zero byte; unprintable bytes show as '?'.
  for (size_t i = 0; i < kSongNameBytes && i < module.size() && module[i] != 0; ++i)
    name.push_back(module[i] >= 0x20 && module[i] < 0x7F ? char(module[i]) : '?');
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // An empty or all-space name falls back to the file's name, such as "a.mod" for "/music/a.mod".
  return name.empty() ? std::filesystem::path(path).filename().string() : name;
}
