/*
 * Wires a headless player to a recording chip and collects two streams into events: the machine's
 * service events, and each byte written to PIT channel 0 as "pit" plus two hex digits. TakeWrites
 * and TakePitches each keep their own cursor into the chip's write list, so calling one does not
 * consume what the other returns. PitchOf turns an A0h/B0h pair into one number.
 */
#include "tests/support/player_harness.h"

#include <cstdio>

PlayerHarness::PlayerHarness(bool attach_chip, uint8_t chip_status) : chip(chip_status) {
  if (attach_chip) player.AttachChip(&chip);
  machine.SetEventHook([this](const std::string& event) { events.push_back(event); });
  machine.SetPortWriteObserver([this](uint16_t port, uint8_t value) {
    if (port != pc::kPitChannel0) return;
    char text[16];
    std::snprintf(text, sizeof text, "pit %02X", value);
    events.push_back(text);
  });
}

PlayerHarness::~PlayerHarness() {
  // Stops before the hooks are cleared, so anything stopping reports still reaches events.
  if (player.playing()) player.Stop();
  machine.SetEventHook(nullptr);
  machine.SetPortWriteObserver(nullptr);
  player.AttachChip(nullptr);
}

void PlayerHarness::RunInterrupts(int n) {
  machine.MakeCurrent();  // a test may hold two harnesses
  // RunUntilInterrupt takes an absolute interrupt count, so n is added to the machine's current
  // count.
  player.RunUntilInterrupt(machine.program_timer_interrupts() + n);
}

std::vector<RegisterWrite> PlayerHarness::TakeWrites() {
  const std::vector<RegisterWrite> all = chip.Writes();
  std::vector<RegisterWrite> fresh(all.begin() + writes_taken_, all.end());
  writes_taken_ = all.size();
  return fresh;
}

std::vector<int> PlayerHarness::TakePitches(int channel) {
  const std::vector<RegisterWrite> all = chip.Writes();
  std::vector<int> pitches;
  // a0 restarts at -1 on each call, so an A0h write before the cursor never pairs with a later B0h
  // write.
  int a0 = -1;
  for (size_t i = pitch_writes_taken_; i < all.size(); ++i) {
    if (all[i].reg == 0xA0 + channel) a0 = all[i].value;
    // A pitch is taken only from a B0h write with bit 20h set, paired with the latest A0h write
    // for the same channel.
    if (all[i].reg == 0xB0 + channel && a0 >= 0 && (all[i].value & 0x20))
      pitches.push_back(PitchOf(uint8_t(a0), all[i].value));
  }
  pitch_writes_taken_ = all.size();
  return pitches;
}

int PitchOf(uint8_t a0, uint8_t b0) {
  // The f-number is 10 bits: two from B0h bits 0 to 1 above the eight of A0h. The block is B0h
  // bits 2 to 4. For example, block 4 with f-number 344 gives 4 * 344 + 344 - 342 = 1378.
  const int f_number = (b0 & 3) << 8 | a0;
  const int block = (b0 >> 2) & 7;
  return block * 344 + f_number - 342;
}
