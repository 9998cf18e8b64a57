// The score as read from its text: header fields, instruments, patterns and
// tracks, each item remembering the line it came from so that later checks
// can name it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "music/module_format.h"

namespace modbuild {

// A refused score. Line 0 means the problem belongs to the score as a whole.
struct ScoreError : std::runtime_error {
  ScoreError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
  int line;
};

// The module's layout is the player's: the builder writes what the player reads.
constexpr int kInstrumentCount = module_layout::kInstrumentCount;
constexpr int kRegisterBytes = 11;
constexpr int kChannelCount = module_layout::kChannels;
constexpr int kRowsPerTrack = module_layout::kRowsPerPattern;
constexpr int kOrderSlots = module_layout::kOrderListLength;
constexpr int kFormatIdBytes = 9;
constexpr int kHighestTrackNumber = module_layout::kTrackNumbers - 1;

struct Event {
  int line = 0;
  uint8_t row = 0;
  uint8_t note = 0;        // 0 = none, 1..12 = C..B
  uint8_t octave = 0;      // 0..7
  uint8_t instrument = 0;  // 0 = none, 1..26
  uint8_t command = 0;     // 0..15
  uint8_t parameter = 0;   // 0..127
};

struct Track {
  int line = 0;
  uint16_t number = 0;
  std::vector<Event> events;  // rows strictly ascending
};

struct Instrument {
  int line = 0;  // 0 while undefined
  std::string name;
  std::array<uint8_t, kRegisterBytes> registers{};
};

struct Pattern {
  int line = 0;  // 0 while undefined
  std::array<uint16_t, kChannelCount> tracks{};
};

// Limits the composer puts on the music itself (beyond what the format allows).
struct Limits {
  int line = 0;
  uint16_t note_mask = 0xFFFE;  // bit n set: note n allowed
  uint8_t lowest_octave = 0, highest_octave = 7;
  uint8_t lowest_instrument = 1, highest_instrument = kInstrumentCount;
  int notes_line = 0, octaves_line = 0, instruments_line = 0;
};

struct Score {
  std::string song_name, author;
  uint8_t instrument_name_fill = 0;
  std::array<Instrument, kInstrumentCount> instruments{};
  std::optional<uint8_t> song_length;
  int song_length_line = 0;
  std::vector<uint8_t> orders;
  int orders_line = 0;
  std::vector<uint8_t> format_id;
  std::optional<uint8_t> format_version;
  std::vector<Pattern> patterns;
  std::vector<Track> tracks;
  Limits limits;
};

}  // namespace modbuild
