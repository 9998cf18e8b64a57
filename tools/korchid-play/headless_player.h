// The player on a machine with a virtual clock: no waiting, the same run every time.
#pragma once

#include <cstdint>
#include <vector>

#include "host/headless/headless_host.h"
#include "pc/machine.h"

namespace play {

class HeadlessPlayer {
 public:
  HeadlessPlayer();
  ~HeadlessPlayer();
  HeadlessPlayer(const HeadlessPlayer&) = delete;
  HeadlessPlayer& operator=(const HeadlessPlayer&) = delete;

  // Puts a chip on the FM ports; it stays the caller's and must outlive this player.
  void AttachChip(pc::FmDevice* chip) { machine_.AttachFm(chip); }
  // Zeroes the player's variables, as a program's start does, then StartMusic.
  void Start(const std::vector<uint8_t>& module);
  void Stop();
  bool playing() const { return playing_; }
  // Passes time until the player's handler has run `count` times since the start.
  void RunUntilInterrupt(int64_t count);
  // Passes time by whole chip samples; the chip's output goes to the sink, if any.
  void RenderSamples(int64_t count) { host_.AdvanceSamples(count); }

  pc::Machine& machine() { return machine_; }
  host::HeadlessHost& host() { return host_; }

 private:
  pc::Machine machine_;
  host::HeadlessHost host_{machine_};
  std::vector<uint8_t> module_;
  bool playing_ = false;
};

// A chip that answers the presence test and makes no sound.
class SilentChip : public pc::FmDevice {
 public:
  void WriteAddress(uint8_t) override {}
  void WriteData(uint8_t) override {}
  uint8_t ReadStatus() override { return 0x00; }
  void Generate(int16_t* out, size_t count) override;
};

}  // namespace play
