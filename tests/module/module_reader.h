// A small reader of the packed module, written apart from the builder so that
// the tests check the bytes against the layout rather than against the
// builder's own idea of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ModuleEvent {
  int row = 0;
  uint8_t note = 0, octave = 0, instrument = 0, command = 0, parameter = 0;
};

struct ModuleTrack {
  uint16_t number = 0;
  size_t stream_start = 0;  // offset of the first byte after the track number
  size_t stream_end = 0;    // offset just past the track's last byte
  std::vector<ModuleEvent> events;
};

struct WalkedTracks {
  std::vector<ModuleTrack> tracks;
  std::string error;  // empty when every stream was well formed and inside the module
};

uint16_t ReadWord(const uint8_t* module, size_t offset);

// Walks the stored tracks from the track count at 1072 + 18 x P.
WalkedTracks WalkTracks(const uint8_t* module, size_t size);

// The nine track numbers of a pattern, channel 0 first.
std::vector<uint16_t> PatternTracks(const uint8_t* module, int pattern);
