// A machine with a recording chip on a virtual clock, and the player on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "music/player_state.h"
#include "pc/machine.h"
#include "tests/music/recording_chip.h"

class PlayerHarness {
 public:
  // chip_status: what the chip's status port answers (40h: the presence test fails).
  explicit PlayerHarness(bool attach_chip = true, uint8_t chip_status = 0x00);
  // Stops the music if a test left it playing.
  ~PlayerHarness();

  // Zeroes the player's variables as a program start does, then StartMusic.
  void Start(const std::vector<uint8_t>& module);
  void Stop();
  bool playing() const { return playing_; }
  // Passes virtual time until n more timer interrupts have reached the player's handler.
  void RunInterrupts(int n);

  // Register writes since the last call.
  std::vector<RegisterWrite> TakeWrites();
  // The pitch the last pair of A0h/B0h writes of a channel set, -1 if none; every pitch
  // written for the channel since the last call, in order.
  std::vector<int> TakePitches(int channel);

  PlayerState& state() { return *ActiveState; }
  ChannelState& channel(int c) { return ActiveState->channels[c]; }

  pc::Machine machine;
  host::HeadlessHost host{machine};
  RecordingChip chip;
  std::vector<std::string> events;  // services called and bytes written to port 40h, in order
  std::vector<uint8_t> module;

 private:
  bool playing_ = false;
  size_t writes_taken_ = 0;
  size_t pitch_writes_taken_ = 0;
};

// The pitch that an A0h value and a B0h value stand for.
int PitchOf(uint8_t a0, uint8_t b0);
