/*
 * Runs the player on a machine whose FM ports feed a recording chip, and logs the machine's
 * service calls and PIT channel 0 bytes in one ordered list. Every entry point first makes this
 * machine current, so the player's calls reach it. TakeWrites and TakePitches keep separate
 * cursors into the chip's write log, so each sees every write once, whatever the other has taken.
 */
#include "tests/music/player_harness.h"

#include <cstdio>

#include "music/player.h"

PlayerHarness::PlayerHarness(bool attach_chip, uint8_t chip_status) : chip(chip_status) {
  machine.MakeCurrent();
  if (attach_chip) machine.AttachFm(&chip);
  machine.SetEventHook([this](const std::string& event) { events.push_back(event); });
  machine.SetPortWriteObserver([this](uint16_t port, uint8_t value) {
    // A divisor goes out low byte first, so 5D37h (23863) logs "pit 37" then "pit 5D".
    if (port != pc::kPitChannel0) return;
    char text[16];
    std::snprintf(text, sizeof text, "pit %02X", value);
    events.push_back(text);
  });
}

PlayerHarness::~PlayerHarness() {
  // Music stops before the hooks go, so Stop's events are still logged; the hooks capture this, so
  // they are cleared before the members they push into are destroyed.
  if (playing_) Stop();
  machine.SetEventHook(nullptr);
  machine.SetPortWriteObserver(nullptr);
  machine.AttachFm(nullptr);
}

void PlayerHarness::Start(const std::vector<uint8_t>& bytes) {
  machine.MakeCurrent();
  module = bytes;
  ClearPlayerGlobals();
  StartMusic(module.data(), uint16_t(module.size()));
  playing_ = true;
}

void PlayerHarness::Stop() {
  machine.MakeCurrent();
  StopMusic();
  playing_ = false;
}

void PlayerHarness::RunInterrupts(int n) {
  machine.MakeCurrent();
  const int64_t target = machine.program_timer_interrupts() + n;
  // An interrupt runs once the sample at or after its clock is produced; two samples past
  // it make sure, and the next interrupt is thousands of clocks later.
  while (machine.program_timer_interrupts() < target)
    host.AdvanceTo(machine.next_timer_interrupt_clock() + 2 * pc::timing::kTimerClocksPerSample);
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
  // -1 means no A0h seen since the cursor, so a B0h write before any A0h in this batch yields no
  // pitch.
  int a0 = -1;
  for (size_t i = pitch_writes_taken_; i < all.size(); ++i) {
    if (all[i].reg == 0xA0 + channel) a0 = all[i].value;
    // Bit 5 of B0h is key-on; a key-off write, even at a new F-number, adds no pitch.
    if (all[i].reg == 0xB0 + channel && a0 >= 0 && (all[i].value & 0x20))
      pitches.push_back(PitchOf(uint8_t(a0), all[i].value));
  }
  pitch_writes_taken_ = all.size();
  return pitches;
}

int PitchOf(uint8_t a0, uint8_t b0) {
  // A0h 41h with B0h 2Eh gives F-number 241h (577) and block 3, so the pitch is 3 * 344 + 577 -
  // 342 = 1267.
  const int f_number = (b0 & 3) << 8 | a0;
  const int block = (b0 >> 2) & 7;
  return block * 344 + f_number - 342;
}
