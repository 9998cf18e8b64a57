/*
 * Builds small modules for tests, in the layout that the reader and the player take: a 1,072-byte
 * header, nine track words per pattern, a track count, then each track's number followed by its
 * byte stream. A new fixture holds one pattern whose nine channels all name track 0, a single skip
 * of 64 rows, and a song length of 1. The setters return the fixture so that calls chain, and
 * Bytes assembles the image from the current state, so it can be called at any point.
 */
#include "tests/music/fixture_module.h"

#include <algorithm>

namespace {

constexpr size_t kHeader = 1072;

}  // namespace

std::array<uint8_t, 3> EventBytes(const Ev& e) {
  const uint16_t w = uint16_t(e.command | e.instrument << 4 | e.octave << 9 | e.note << 12);
  // The parameter keeps only 7 bits, which leaves the high bit clear to tell an event from a skip
  // byte.
  return {uint8_t(e.parameter & 0x7F), uint8_t(w & 0xFF), uint8_t(w >> 8)};
}

FixtureModule::FixtureModule() : header_(kHeader, 0), patterns_(1) {
  patterns_[0].fill(0);
  tracks_[0] = {0xC0};
  header_[932] = 1;
}

FixtureModule& FixtureModule::Instrument(int number, const std::array<uint8_t, 11>& registers) {
  // Instrument numbers start at 1; the registers go after the 23-byte name, as the reader expects.
  std::copy(registers.begin(), registers.end(), header_.begin() + 71 + 34 * (number - 1));
  return *this;
}

FixtureModule& FixtureModule::SongLength(uint8_t length) {
  header_[932] = length;
  return *this;
}

FixtureModule& FixtureModule::Order(const std::vector<uint8_t>& patterns) {
  std::copy(patterns.begin(), patterns.end(), header_.begin() + 934);
  return *this;
}

FixtureModule& FixtureModule::Channel(int pattern, int channel, uint16_t track) {
  while (int(patterns_.size()) <= pattern) patterns_.push_back({});
  patterns_[pattern][channel] = track;
  return *this;
}

FixtureModule& FixtureModule::Track(uint16_t number, const TrackRows& rows) {
  std::vector<uint8_t> stream;
  int row = 0;
  while (row < 64) {
    if (const auto it = rows.find(row); it != rows.end()) {
      const auto bytes = EventBytes(it->second);
      stream.insert(stream.end(), bytes.begin(), bytes.end());
      ++row;
      continue;
    }
    int empty = 0;
    while (row + empty < 64 && !rows.count(row + empty)) ++empty;
    stream.push_back(uint8_t(0x80 | empty));
    row += empty;
  }
  tracks_[number] = stream;
  return *this;
}

FixtureModule& FixtureModule::RawTrack(uint16_t number, const std::vector<uint8_t>& stream) {
  // Stored as given, with no check, so a test can feed malformed streams.
  tracks_[number] = stream;
  return *this;
}

std::vector<uint8_t> FixtureModule::Bytes() const {
  std::vector<uint8_t> bytes = header_;
  // The pattern count byte always follows the patterns actually added, whatever the header held.
  bytes[933] = uint8_t(patterns_.size() - 1);
  auto word = [&bytes](uint16_t value) {
    bytes.push_back(uint8_t(value & 0xFF));
    bytes.push_back(uint8_t(value >> 8));
  };
  for (const auto& pattern : patterns_)
    for (uint16_t track : pattern) word(track);
  // Every stored track is written, including the default track 0, in the container's order of
  // traversal.
  word(uint16_t(tracks_.size()));
  for (const auto& [number, stream] : tracks_) {
    word(number);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
  }
  return bytes;
}
