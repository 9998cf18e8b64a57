// What the player shows while it plays: a screen that is redrawn in place on a terminal,
// or one plain line per order position when the output goes elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ChannelView {
  uint8_t note = 0;             // 1..12, 0 before the channel's first note
  uint8_t octave = 0;           // 0..7
  uint16_t attenuation = 1023;  // the chip's steps of 0.1875 dB: 0 full level, 1023 silent
};

struct PlayerView {
  std::string title;
  double seconds = 0;
  int position = 0, song_length = 1, pattern = 0, row = 0, speed = 0;
  std::array<ChannelView, 9> channels{};
  int volume_percent = 100;
  bool muted = false, paused = false;
};

// The screen's lines, the keys on the last.
std::vector<std::string> ScreenLines(const PlayerView& view);
// "0:12.3  position 3/12  pattern 2"
std::string ProgressLine(const PlayerView& view);
// The module's own song name, else the file's name.
std::string SongTitle(const std::vector<uint8_t>& module, const std::string& path);
