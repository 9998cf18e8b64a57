#include "music/opl_io.h"

#include "music/player_state.h"
#include "pc/pc.h"

namespace {

// The chip needs 6 status reads after the register number and 22 after the value; the
// reads are the only delay, their results are not looked at.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 22;

constexpr uint8_t kTimer1Count = 0x02;
constexpr uint8_t kTimer1Flag = 0x40;  // status bit that an absent chip's open bus shows
constexpr uint8_t kTestRegister = 0x01;
constexpr uint8_t kWaveformSelect = 0x20;

void DiscardStatusReads(int count) {
  for (int i = 0; i < count; ++i) (void)pc::In(pc::kFmAddress);
}

// The bus of the modelled PC needs no recovery time between two port writes.
void IoRecoveryPause() {}

// Total levels (40h..5Fh) reset to full attenuation, everything else to zero.
uint8_t ResetValue(unsigned reg) { return reg >= 0x40 && reg <= 0x5F ? 0x3F : 0x00; }

}  // namespace

void OplWrite(uint8_t reg, uint8_t value) {
  pc::Out(pc::kFmAddress, reg);
  DiscardStatusReads(kReadsAfterAddress);
  pc::Out(pc::kFmData, value);
  DiscardStatusReads(kReadsAfterData);
}

void ResetChip() {
  pc::Out(pc::kFmAddress, kTimer1Count);
  IoRecoveryPause();
  pc::Out(pc::kFmData, 0x01);
  IoRecoveryPause();
  if (pc::In(pc::kFmAddress) & kTimer1Flag) return;  // no chip: stay silent

  ChipPresent = 1;
  for (unsigned reg = 0x01; reg <= 0xFF; ++reg) OplWrite(uint8_t(reg), ResetValue(reg));
  OplWrite(kTestRegister, kWaveformSelect);
}
