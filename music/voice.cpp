#include "music/voice.h"

#include <algorithm>

#include "music/module_format.h"
#include "music/opl_io.h"
#include "music/player_state.h"

const uint8_t OperatorSlots[9] = {0x20, 0x21, 0x22, 0x28, 0x29, 0x2A, 0x30, 0x31, 0x32};

// Entry 0 stands for the missing note of a channel that has not started one yet: a pitch
// command there takes F-number 342, so its pitch is octave x 344, the bottom of the octave.
const uint16_t NoteFNumbers[13] = {342, 343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};

const uint8_t VolumeCurve[64] = {0,  3,  5,  8,  10, 13, 15, 17, 18, 20, 22, 23, 25, 26, 28, 29,
                                 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 43, 44, 45,
                                 46, 47, 47, 48, 49, 49, 50, 51, 51, 52, 53, 53, 54, 54, 55, 56,
                                 56, 57, 57, 58, 58, 59, 59, 60, 60, 61, 61, 62, 62, 63, 63, 63};

namespace {

// Operator register blocks in the order NoteOn writes them.
constexpr uint8_t kOperatorBlocks[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
constexpr uint8_t kLevelBlock = 0x40;
constexpr uint8_t kCarrierDistance = 3;
constexpr uint8_t kFNumberLow = 0xA0;
constexpr uint8_t kKeyBlockFNumberHigh = 0xB0;
constexpr uint8_t kFeedbackConnection = 0xC0;
constexpr uint8_t kKeyOn = 0x20;
constexpr uint8_t kLevelBits = 0x3F;
constexpr uint8_t kKeyScaleBits = 0xC0;
constexpr uint8_t kAdditive = 0x01;  // connection bit: both operators sound
constexpr uint8_t kLevelCommand = 3;

const uint8_t* InstrumentBytes(uint8_t instrument) {
  return ActiveModule + module_layout::InstrumentOffset(instrument);
}

uint8_t ModulatorRegister(uint8_t block, uint8_t channel) {
  return uint8_t(block + OperatorSlots[channel] - 0x20);
}

uint8_t ScaledLevel(int attenuation, uint8_t base) {
  return uint8_t(std::min(attenuation + (base & kLevelBits), 63));
}

// Command 3 sets the base levels of the note it starts, read as two decimal digits: tens
// for the carrier, units for the modulator, each 63 - 7 x digit; a zero digit keeps the
// instrument's level.
void ApplyLevelCommand(uint8_t channel, uint8_t parameter) {
  // Parameters 100 to 127 have tens 10 to 12, for which 63 - 7 x tens is no level:
  // command 3 then leaves both of the instrument's levels.
  if (parameter >= 100) return;
  const uint8_t tens = parameter / 10, units = parameter % 10;
  if (tens != 0) ActiveState->carrier_level[channel] = uint8_t(63 - 7 * tens);
  if (units != 0) ActiveState->modulator_level[channel] = uint8_t(63 - 7 * units);
}

}  // namespace

uint16_t NoteToPitch(uint8_t note, uint8_t octave) {
  return uint16_t((octave & 7) * kPitchStepsPerOctave + NoteFNumbers[note] - kLowestFNumber);
}

void SetPitch(uint8_t channel, int16_t pitch) {
  const int p = std::clamp<int>(pitch, 0, kTopPitch);
  const int f_number = p % kPitchStepsPerOctave + kLowestFNumber;
  const int block = p / kPitchStepsPerOctave;
  OplWrite(uint8_t(kFNumberLow + channel), uint8_t(f_number & 0xFF));
  OplWrite(uint8_t(kKeyBlockFNumberHigh + channel), uint8_t(kKeyOn | block << 2 | f_number >> 8));
}

void NoteOn(uint8_t channel) {
  const module_layout::DecodedEvent& event = ActiveState->row_event;
  if (event.instrument == 0) return;

  const uint8_t* b = InstrumentBytes(event.instrument);
  ActiveState->modulator_level[channel] = b[1] & kLevelBits;
  ActiveState->carrier_level[channel] = b[6] & kLevelBits;
  if (event.command == kLevelCommand) ApplyLevelCommand(channel, event.parameter);

  for (int i = 0; i < 5; ++i) {
    const uint8_t modulator = ModulatorRegister(kOperatorBlocks[i], channel);
    OplWrite(modulator, b[i]);
    OplWrite(uint8_t(modulator + kCarrierDistance), b[i + 5]);
  }
  UpdateLevels(channel);
  OplWrite(uint8_t(kFeedbackConnection + channel), b[10]);

  // Key off at the new frequency, then on again at the event's octave: the envelope restarts.
  const uint16_t f_number = NoteFNumbers[event.note];
  OplWrite(uint8_t(kFNumberLow + channel), uint8_t(f_number & 0xFF));
  OplWrite(uint8_t(kKeyBlockFNumberHigh + channel), uint8_t(f_number >> 8));
  OplWrite(uint8_t(kKeyBlockFNumberHigh + channel),
           uint8_t(f_number >> 8 | event.octave << 2 | kKeyOn));
}

void UpdateLevels(uint8_t channel) {
  const ChannelState& ch = ActiveState->channels[channel];
  if (ch.instrument == 0) return;

  const uint8_t* b = InstrumentBytes(ch.instrument);
  // Command 4 may store a volume up to 127; the curve is read at 63 for any volume above
  // it, while the stored volume stays for a later volume slide to start from.
  const uint8_t strength = VolumeCurve[std::min<uint8_t>(ch.volume, 63)];
  const int attenuation = 63 - strength;

  const uint8_t modulator = ModulatorRegister(kLevelBlock, channel);
  OplWrite(uint8_t(modulator + kCarrierDistance),
           uint8_t((b[6] & kKeyScaleBits) |
                   ScaledLevel(attenuation, ActiveState->carrier_level[channel])));
  if (b[10] & kAdditive) {
    OplWrite(modulator, uint8_t((b[1] & kKeyScaleBits) |
                                ScaledLevel(attenuation, ActiveState->modulator_level[channel])));
  } else {
    // The modulator only shapes the carrier: its level is the timbre, not the loudness.
    OplWrite(modulator, uint8_t((b[1] & kKeyScaleBits) | ActiveState->modulator_level[channel]));
  }
}
