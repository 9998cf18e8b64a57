/*
 * Reads the packed module independently of the builder: little-endian words, the nine-word rows of
 * the track table at offset 1072, and the stored tracks that follow the table. WalkTracks finds
 * the track count after the table, using byte 933 plus one as the pattern count, then decodes each
 * stream into events until it covers 64 rows. On a stream that runs past `size` it returns at
 * once, with the error set and only the tracks completed so far.
 */
#include "tests/module/module_reader.h"

uint16_t ReadWord(const uint8_t* module, size_t offset) {
  // Low byte first: bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(module[offset] | (module[offset + 1] << 8));
}

std::vector<uint16_t> PatternTracks(const uint8_t* module, int pattern) {
  std::vector<uint16_t> tracks;
  tracks.reserve(9);
  for (int channel = 0; channel < 9; ++channel) {
    // Nine words per pattern: pattern 1, channel 2 lies at 1072 + 18 + 4 = 1094.
    tracks.push_back(ReadWord(module, 1072 + 18 * pattern + 2 * channel));
  }
  return tracks;
}

WalkedTracks WalkTracks(const uint8_t* module, size_t size) {
  WalkedTracks walked;
  const size_t patterns = module[933] + 1u;
  size_t offset = 1072 + 18 * patterns;
  const uint16_t count = ReadWord(module, offset);
  offset += 2;
  for (uint16_t t = 0; t < count; ++t) {
    if (offset + 2 > size) {
      walked.error = "track " + std::to_string(t) + " starts past the end";
      return walked;
    }
    ModuleTrack track;
    track.number = ReadWord(module, offset);
    offset += 2;
    track.stream_start = offset;
    int row = 0;
    // A skip can carry the row count past 64; any count of 64 or more ends the track.
    while (row < 64) {
      if (offset >= size) {
        walked.error = "track " + std::to_string(track.number) + " runs past the end";
        return walked;
      }
      const uint8_t first = module[offset];
      if (first & 0x80) {
        // A skip of zero rows is recorded as an error, but the walk goes on with the next byte.
        if (first == 0x80) walked.error = "skip byte 80h in track " + std::to_string(track.number);
        row += first & 0x7F;
        offset += 1;
        continue;
      }
      // An event is the parameter byte (high bit clear) plus a word, three bytes in all.
      if (offset + 3 > size) {
        walked.error = "event of track " + std::to_string(track.number) + " cut off";
        return walked;
      }
      const uint16_t word = ReadWord(module, offset + 1);
      ModuleEvent event;
      event.row = row;
      event.parameter = first;
      event.command = word & 0x0F;
      event.instrument = (word >> 4) & 0x1F;
      event.octave = (word >> 9) & 0x07;
      // The word holds, from the low bits up, the command (4 bits), instrument (5), octave (3) and
      // note (4).
      event.note = static_cast<uint8_t>(word >> 12);
      track.events.push_back(event);
      row += 1;
      offset += 3;
    }
    track.stream_end = offset;
    walked.tracks.push_back(track);
  }
  return walked;
}
