// Small modules for the tests, built field by field in the player's layout.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

struct Ev {
  uint8_t note = 0, octave = 0, instrument = 0, command = 0, parameter = 0;
};

// The three stream bytes of an event.
std::array<uint8_t, 3> EventBytes(const Ev& e);

// Rows of one track: row number -> event; the rows between are packed as skips.
using TrackRows = std::map<int, Ev>;

class FixtureModule {
 public:
  // One pattern of nine empty tracks (track 0, a single 64-row skip), song length 1.
  FixtureModule();

  FixtureModule& Instrument(int number, const std::array<uint8_t, 11>& registers);
  FixtureModule& SongLength(uint8_t length);
  FixtureModule& Order(const std::vector<uint8_t>& patterns);
  // Names the track of one channel in a pattern; patterns up to this one are created.
  FixtureModule& Channel(int pattern, int channel, uint16_t track);
  FixtureModule& Track(uint16_t number, const TrackRows& rows);
  FixtureModule& RawTrack(uint16_t number, const std::vector<uint8_t>& stream);

  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> header_;
  std::vector<std::array<uint16_t, 9>> patterns_;
  std::map<uint16_t, std::vector<uint8_t>> tracks_;
};

// A plain organ-like sound, quick attack and slow decay: for songs that must be heard.
constexpr std::array<uint8_t, 11> kOrganInstrument = {0x21, 0x10, 0xF2, 0x54, 0x00, 0x21,
                                                      0x00, 0xF2, 0x54, 0x00, 0x00};

// Test instruments: distinct bytes, so that a misplaced register shows.
// b1 = 42h (key scale 1, level 2), b6 = 87h (key scale 2, level 7).
constexpr std::array<uint8_t, 11> kAdditiveInstrument = {0x01, 0x42, 0x03, 0x04, 0x05, 0x06,
                                                         0x87, 0x08, 0x09, 0x0A, 0x01};
// b1 = C5h (key scale 3, level 5), b6 = 4Bh (key scale 1, level 11); connection bit clear.
constexpr std::array<uint8_t, 11> kFmInstrument = {0x11, 0xC5, 0x13, 0x14, 0x15, 0x16,
                                                   0x4B, 0x18, 0x19, 0x1A, 0x0E};
