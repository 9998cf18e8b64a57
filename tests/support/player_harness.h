// The real headless player (tools/korchid-play/headless_player.h) with a recording chip on its FM
// ports, and what the player's tests look at: the services it called, the timer bytes it wrote, the
// register writes and the pitches they set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/player_state.h"
#include "tests/support/recording_chip.h"
#include "tools/korchid-play/headless_player.h"

class PlayerHarness {
 public:
  // chip_status: what the chip's status port answers (40h: the presence test fails).
  explicit PlayerHarness(bool attach_chip = true, uint8_t chip_status = 0x00);
  // Stops the music if a test left it playing.
  ~PlayerHarness();
  PlayerHarness(const PlayerHarness&) = delete;
  PlayerHarness& operator=(const PlayerHarness&) = delete;

  // Zeroes the player's variables as a program start does, then StartMusic.
  void Start(const std::vector<uint8_t>& module) { player.Start(module); }
  void Stop() { player.Stop(); }
  bool playing() const { return player.playing(); }
  // Passes virtual time until n more timer interrupts have reached the player's handler.
  void RunInterrupts(int n);

  // Register writes since the last call.
  std::vector<RegisterWrite> TakeWrites();
  // The pitch the last pair of A0h/B0h writes of a channel set, -1 if none; every pitch
  // written for the channel since the last call, in order.
  std::vector<int> TakePitches(int channel);

  PlayerState& state() { return *ActiveState; }
  ChannelState& channel(int c) { return ActiveState->channels[c]; }

  RecordingChip chip;               // before the player: it outlives the player's last writes
  std::vector<std::string> events;  // services called and bytes written to port 40h, in order
  play::HeadlessPlayer player;
  pc::Machine& machine = player.machine();
  host::HeadlessHost& host = player.host();

 private:
  size_t writes_taken_ = 0;
  size_t pitch_writes_taken_ = 0;
};

// The pitch that an A0h value and a B0h value stand for.
int PitchOf(uint8_t a0, uint8_t b0);
