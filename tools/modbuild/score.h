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
constexpr int InstrumentCount = module_layout::kInstrumentCount;
constexpr int RegisterBytes = 11;
constexpr int ChannelCount = module_layout::kChannels;
constexpr int RowsPerTrack = module_layout::kRowsPerPattern;
constexpr int OrderSlots = module_layout::kOrderListLength;
constexpr int FormatIdBytes = 9;
constexpr int HighestTrackNumber = module_layout::kTrackNumbers - 1;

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
  std::array<uint8_t, RegisterBytes> registers{};
};

struct Pattern {
  int line = 0;  // 0 while undefined
  std::array<uint16_t, ChannelCount> tracks{};
};

// Limits the composer puts on the music itself (beyond what the format allows).
struct Limits {
  int line = 0;
  uint16_t noteMask = 0xFFFE;  // bit n set: note n allowed
  uint8_t lowestOctave = 0, highestOctave = 7;
  uint8_t lowestInstrument = 1, highestInstrument = InstrumentCount;
  int notesLine = 0, octavesLine = 0, instrumentsLine = 0;
};

struct Score {
  std::string songName, author;
  uint8_t instrumentNameFill = 0;
  std::array<Instrument, InstrumentCount> instruments{};
  std::optional<uint8_t> songLength;
  int songLengthLine = 0;
  std::vector<uint8_t> orders;
  int ordersLine = 0;
  std::vector<uint8_t> formatId;
  std::optional<uint8_t> formatVersion;
  std::vector<Pattern> patterns;
  std::vector<Track> tracks;
  Limits limits;
};

}  // namespace modbuild
