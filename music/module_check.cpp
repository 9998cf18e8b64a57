/*
 * Checks a module against every limit the player relies on without checking it: module length,
 * header fields, every stored track stream and each order position that can play. Checker runs its
 * three steps in order, and each later step uses patterns_ and track_start_ from the earlier ones.
 * The first failure stops the run and is the only one recorded; if none occurs, the default
 * verdict (ok) is returned. track_start_ mirrors what LocateTracks computes and is copied out only
 * when every step passes.
 */
#include "music/module_check.h"

#include <algorithm>
#include <array>

#include "music/module_format.h"

namespace {

using namespace module_layout;

// Instruments, song length, pattern count and order list all lie before the track table.
constexpr uint16_t kHeaderLength = kTrackTable;

class Checker {
 public:
  Checker(const uint8_t* module, size_t size) : module_(module), size_(size) {}

  ModuleVerdict Run(uint16_t* track_start_out);

 private:
  // Each step returns false after recording the first broken limit.
  bool Refuse(size_t offset, std::string limit) {
    // Every step returns at once after this, so a verdict is never overwritten.
    verdict_ = ModuleVerdict{false, offset, std::move(limit)};
    return false;
  }
  bool Need(size_t offset, size_t count, const std::string& what) {
    // A short module is reported at its own length, the first byte that is missing.
    if (offset + count <= size_) return true;
    return Refuse(size_, "the module ends inside " + what + " (" + std::to_string(count) +
                             " bytes from offset " + std::to_string(offset) + ")");
  }
  // Callers must already have passed Need for both bytes.
  uint16_t Word(size_t offset) const {
    return uint16_t(module_[offset] | module_[offset + 1] << 8);
  }

  bool CheckHeader();
  bool CheckStoredTracks();
  bool CheckTrack(uint16_t number, size_t& offset);
  bool CheckPlayedPatterns();

  const uint8_t* module_;
  size_t size_;
  ModuleVerdict verdict_;
  // 1..255, from the count field plus one.
  unsigned patterns_ = 0;
  // A stored track starts at offset 1,094 or later, so 0 always means the track is not stored.
  std::array<uint16_t, kTrackNumbers> track_start_{};
};

bool Checker::CheckHeader() {
  // Checked first so every later offset fits the 16 bits that the player's copy uses.
  if (size_ > kMostModuleBytes) return Refuse(kMostModuleBytes, "module length above 65,535 bytes");
  if (!Need(0, kHeaderLength, "the header (instruments, song length, order list)")) return false;
  // LocateTracks counts patterns in 8 bits, so 255 + 1 would wrap to 0 and the track count would
  // be looked for at the wrong place.
  if (module_[kPatternCountField] == 255)
    return Refuse(kPatternCountField, "pattern count field 255 (at most 254: 255 patterns)");
  if (module_[kSongLength] > kOrderListLength)
    return Refuse(kSongLength, "song length " + std::to_string(module_[kSongLength]) +
                                   " above 128 (the order list has 128 entries)");
  patterns_ = module_[kPatternCountField] + 1u;
  return Need(kTrackTable, kTrackTableEntry * patterns_,
              "the track table of " + std::to_string(patterns_) + " patterns");
}

// Every stored track is walked at start, so each one is checked whole.
bool Checker::CheckStoredTracks() {
  size_t offset = kTrackTable + kTrackTableEntry * patterns_;
  if (!Need(offset, 2, "the track count")) return false;
  const uint16_t track_count = Word(offset);
  offset += 2;
  for (unsigned t = 0; t < track_count; ++t) {
    if (!Need(offset, 2, "the number of stored track " + std::to_string(t))) return false;
    const uint16_t number = Word(offset);
    if (number >= kTrackNumbers)
      return Refuse(offset, "track number " + std::to_string(number) + " above 575");
    offset += 2;
    // Set to the first stream byte, as LocateTracks does. A track number stored twice keeps its
    // last start in both.
    track_start_[number] = uint16_t(offset);
    if (!CheckTrack(number, offset)) return false;
  }
  return true;
}

bool Checker::CheckTrack(uint16_t number, size_t& offset) {
  const std::string track = "track " + std::to_string(number);
  // The same walk as LocateTracks: a skip can carry rows past 64, e.g. row 60 plus skip 8Ah gives
  // 70, and the stream ends there.
  for (unsigned rows = 0; rows < kRowsPerPattern;) {
    if (!Need(offset, 1, "the stream of " + track)) return false;
    const uint8_t b = module_[offset];
    // 80h covers no row in this walk, yet RowStep sets its counter to 80h - 1 = 7Fh, which counts
    // as 127 empty rows.
    if (b == kSkipBit)
      return Refuse(offset, "skip byte 80h in " + track + " (a skip covers 1 to 127 rows)");
    if (b & kSkipBit) {
      rows += b & 0x7F;
      offset += 1;
      continue;
    }
    if (!Need(offset, 3, "an event of " + track)) return false;
    const DecodedEvent e = DecodeEvent(module_, uint16_t(offset));
    // The 5-bit field can hold up to 31; 0 means no instrument, and 1..26 index the records.
    if (e.instrument > kInstrumentCount)
      return Refuse(offset, "instrument " + std::to_string(e.instrument) + " in " + track +
                                " above 26 (no such instrument record)");
    if (e.note > kLastNote)
      return Refuse(offset, "note " + std::to_string(e.note) + " in " + track + " above 12");
    rows += 1;
    offset += 3;
  }
  return true;
}

// The positions that can play are 0 to L - 1 (position 0 also when L is 0): a jump or
// break to any other restarts the song at 0.
bool Checker::CheckPlayedPatterns() {
  const unsigned played = std::max<unsigned>(module_[kSongLength], 1);
  for (unsigned k = 0; k < played; ++k) {
    // The order list lies inside the header, which the header check already covered.
    const uint8_t pattern = module_[kOrderList + k];
    if (pattern >= patterns_)
      return Refuse(kOrderList + k, "order position " + std::to_string(k) + " names pattern " +
                                        std::to_string(pattern) + " beyond the track table (" +
                                        std::to_string(patterns_) + " patterns)");
    for (uint8_t c = 0; c < kChannels; ++c) {
      // Inside the track table, because the pattern is below patterns_ and the header check
      // covered the whole table.
      const size_t at = TrackTableOffset(pattern, c);
      const uint16_t number = Word(at);
      if (number >= kTrackNumbers)
        return Refuse(at, "pattern " + std::to_string(pattern) + " names track number " +
                              std::to_string(number) + " above 575");
      // The player would start this track's stream at offset 0.
      if (track_start_[number] == 0)
        return Refuse(at, "pattern " + std::to_string(pattern) + " names track " +
                              std::to_string(number) + ", which the module does not store");
    }
  }
  return true;
}

ModuleVerdict Checker::Run(uint16_t* track_start_out) {
  // The short-circuit keeps this order, and the table is copied only after all three steps pass.
  if (CheckHeader() && CheckStoredTracks() && CheckPlayedPatterns() && track_start_out)
    std::copy(track_start_.begin(), track_start_.end(), track_start_out);
  return verdict_;
}

}  // namespace

ModuleVerdict CheckModule(const uint8_t* module, size_t size, uint16_t* track_start) {
  return Checker(module, size).Run(track_start);
}
