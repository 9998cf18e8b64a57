// Lays a Score out as the packed module: fixed header, track table, and the
// tracks as streams of skip bytes and three-byte events.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/modbuild/score.h"

namespace modbuild {

struct TrackBytes {
  uint16_t number = 0;
  size_t events = 0;
  size_t bytes = 0;  // stream bytes, without the two-byte track number
};

struct PackedModule {
  std::vector<uint8_t> bytes;
  std::vector<TrackBytes> tracks;  // in stored order
  size_t track_data_offset = 0;    // offset of the first stored track number
};

// Throws ScoreError when the parts of the score do not fit together
// (a pattern names a track that is not written, a missing header field...).
PackedModule PackModule(const Score& score);

// The stream of one track: events, with one skip byte over each run of empty rows.
std::vector<uint8_t> PackTrackStream(const Track& track);

}  // namespace modbuild
