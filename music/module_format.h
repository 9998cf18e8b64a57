// Where the player finds things in a module. Every field is addressed by its offset from
// the module's first byte; 16-bit values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace module_layout {

constexpr uint16_t kInstrumentRecords = 48;  // 26 records of 34 bytes, instrument 1 first
constexpr uint16_t kInstrumentRecordSize = 34;
constexpr uint16_t kInstrumentRegisters = 71;  // the 11 register bytes after the 23-byte name
constexpr uint8_t kInstrumentCount = 26;
constexpr uint16_t kSongLength = 932;
constexpr uint16_t kPatternCountField = 933;  // pattern count minus one
constexpr uint16_t kOrderList = 934;
constexpr uint16_t kOrderListLength = 128;
constexpr uint16_t kTrackTable = 1072;  // per pattern, nine 16-bit track numbers
constexpr uint16_t kTrackTableEntry = 18;
constexpr uint16_t kTrackNumbers = 576;  // the size of the track_start table
constexpr uint8_t kChannels = 9;
constexpr uint8_t kRowsPerPattern = 64;
constexpr uint8_t kSkipBit = 0x80;  // a stream byte with this bit set is a skip
constexpr uint8_t kLastNote = 12;
constexpr size_t kMostModuleBytes = 65535;  // StartMusic takes the length as a 16-bit number

// Offsets wrap at 16 bits, as every offset into the module copy does.
inline uint16_t ReadWord(const uint8_t* module, uint16_t offset) {
  return uint16_t(module[offset] | module[uint16_t(offset + 1)] << 8);
}

inline uint16_t InstrumentOffset(uint8_t instrument) {
  return uint16_t(kInstrumentRegisters + kInstrumentRecordSize * (instrument - 1));
}

inline uint16_t TrackTableOffset(uint8_t pattern, uint8_t channel) {
  return uint16_t(kTrackTable + kTrackTableEntry * pattern + 2 * channel);
}

// An event's bytes 1 and 2 as one word: command, instrument, octave and note.
struct DecodedEvent {
  uint8_t note, octave, instrument, command, parameter;
};

inline DecodedEvent DecodeEvent(const uint8_t* module, uint16_t offset) {
  const uint16_t w = ReadWord(module, uint16_t(offset + 1));
  return DecodedEvent{uint8_t(w >> 12), uint8_t((w >> 9) & 7), uint8_t((w >> 4) & 0x1F),
                      uint8_t(w & 0x0F), uint8_t(module[offset] & 0x7F)};
}

}  // namespace module_layout
