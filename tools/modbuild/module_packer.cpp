/*
 * Packs a parsed Score into the module's bytes. Header and cross-reference checks first throw
 * ScoreError for a missing line or an undefined pattern or track. Then come the names, instrument
 * records, song length, last pattern index, order slots, format id and version, with the offset
 * checked against module_layout twice. Each pattern's track numbers follow, then the tracks in
 * ascending number, each packed by PackTrackStream. PackedModule keeps the bytes, where the track
 * data begins and each track's size for listing.
 */
#include "tools/modbuild/module_packer.h"

#include <algorithm>
#include <string>

namespace modbuild {
namespace {

constexpr size_t NameBytes = 24;
constexpr size_t InstrumentNameBytes = 23;
constexpr size_t SongLengthOffset = module_layout::kSongLength;
constexpr size_t TrackTableOffset = module_layout::kTrackTable;

// Little-endian: 0x1234 becomes 34 12.
void PutWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Cuts or pads to exactly `size` bytes: "Bass" in 23 bytes is 4 characters and 19 fill bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size, uint8_t fill) {
  for (size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : fill);
  }
}

// A skip byte covers at most 127 rows; a track has 64, so one byte always suffices.
void PutSkip(std::vector<uint8_t>& out, int rows) {
  if (rows > 0) out.push_back(static_cast<uint8_t>(module_layout::kSkipBit | rows));
}

void CheckHeader(const Score& score) {
  for (int i = 0; i < kInstrumentCount; ++i) {
    if (score.instruments[i].line == 0) {
      throw ScoreError(
          0, "instrument " + std::to_string(i + 1) + " is not defined (all 26 records are stored)");
    }
  }
  if (!score.song_length) throw ScoreError(0, "no 'song-length' line");
  if (score.orders.empty()) throw ScoreError(0, "no 'orders' line");
  // The format id must have exactly kFormatIdBytes bytes.
  if (score.format_id.size() != kFormatIdBytes) throw ScoreError(0, "no 'format-id' line");
  if (!score.format_version) throw ScoreError(0, "no 'format-version' line");
  if (score.patterns.empty()) throw ScoreError(0, "no 'pattern' line");
  if (score.tracks.empty()) throw ScoreError(0, "no 'track' line");
}

void CheckCrossReferences(const Score& score) {
  // Only the first song_length orders must name defined patterns; the orders after them are not
  // checked.
  if (score.orders.size() < *score.song_length) {
    throw ScoreError(score.orders_line, "the order list is shorter than the song length " +
                                            std::to_string(*score.song_length));
  }
  for (size_t k = 0; k < *score.song_length; ++k) {
    if (score.orders[k] >= score.patterns.size()) {
      throw ScoreError(score.orders_line, "order position " + std::to_string(k) +
                                              " plays pattern " + std::to_string(score.orders[k]) +
                                              ", which is not defined");
    }
  }
  for (const Pattern& pattern : score.patterns) {
    // Each track a pattern names must be written. Tracks that no pattern names are still stored.
    for (uint16_t number : pattern.tracks) {
      bool stored = std::any_of(score.tracks.begin(), score.tracks.end(),
                                [number](const Track& t) { return t.number == number; });
      if (!stored)
        throw ScoreError(pattern.line, "track " + std::to_string(number) + " is not written");
    }
  }
}

}  // namespace

std::vector<uint8_t> PackTrackStream(const Track& track) {
  std::vector<uint8_t> out;
  // next_row is the row after the last event, and each gap becomes a skip byte. For events at rows
  // 0 and 5: event, skip 4, event, then skip 58 for rows 6 to 63.
  int next_row = 0;
  for (const Event& e : track.events) {
    PutSkip(out, e.row - next_row);
    // Command in the low 4 bits, instrument from bit 4, octave from bit 9, note from bit 12. The
    // parameter byte goes before this word.
    uint16_t word =
        static_cast<uint16_t>(e.command | (e.instrument << 4) | (e.octave << 9) | (e.note << 12));
    out.push_back(e.parameter);
    PutWord(out, word);
    next_row = e.row + 1;
  }
  PutSkip(out, kRowsPerTrack - next_row);
  return out;
}

PackedModule PackModule(const Score& score) {
  CheckHeader(score);
  CheckCrossReferences(score);

  PackedModule module;
  std::vector<uint8_t>& out = module.bytes;
  PutText(out, score.song_name, NameBytes, 0);
  PutText(out, score.author, NameBytes, 0);
  for (const Instrument& instrument : score.instruments) {
    PutText(out, instrument.name, InstrumentNameBytes, score.instrument_name_fill);
    out.insert(out.end(), instrument.registers.begin(), instrument.registers.end());
  }
  // The header's fixed sizes must land exactly on the song-length offset.
  if (out.size() != SongLengthOffset) throw ScoreError(0, "internal: header misplaced");
  out.push_back(*score.song_length);
  // Stores the highest pattern index: 3 patterns give 2.
  out.push_back(static_cast<uint8_t>(score.patterns.size() - 1));
  for (int k = 0; k < kOrderSlots; ++k) {
    // Always kOrderSlots bytes: short lists are padded with 0, and orders past the last slot are
    // not stored.
    out.push_back(k < static_cast<int>(score.orders.size()) ? score.orders[k] : 0);
  }
  out.insert(out.end(), score.format_id.begin(), score.format_id.end());
  out.push_back(*score.format_version);
  if (out.size() != TrackTableOffset) throw ScoreError(0, "internal: track table misplaced");
  // The track table is each pattern's track numbers, in pattern order.
  for (const Pattern& pattern : score.patterns) {
    for (uint16_t number : pattern.tracks) PutWord(out, number);
  }

  // Tracks are stored in ascending number order, whatever order the score writes them in.
  std::vector<const Track*> tracks;
  for (const Track& track : score.tracks) tracks.push_back(&track);
  std::sort(tracks.begin(), tracks.end(),
            [](const Track* a, const Track* b) { return a->number < b->number; });
  PutWord(out, static_cast<uint16_t>(tracks.size()));
  // Points at the first track's number word, just after the track count.
  module.track_data_offset = out.size();
  for (const Track* track : tracks) {
    PutWord(out, track->number);
    std::vector<uint8_t> stream = PackTrackStream(*track);
    out.insert(out.end(), stream.begin(), stream.end());
    module.tracks.push_back({track->number, track->events.size(), stream.size()});
  }
  // Checked after packing, because the size depends on each track's events.
  if (out.size() > module_layout::kMostModuleBytes) {
    throw ScoreError(0, "the module would have " + std::to_string(out.size()) +
                            " bytes; the player takes at most " +
                            std::to_string(module_layout::kMostModuleBytes));
  }
  return module;
}

}  // namespace modbuild
