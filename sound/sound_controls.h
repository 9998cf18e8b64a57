// What a listener changes while the music plays, and what a player shows of the chip; shared
// between the program's thread and the audio device's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace sound {

struct SoundControls {
  static constexpr int kFullVolume = 100;
  static constexpr uint16_t kSilent = 1023;  // in the chip's attenuation steps of 0.1875 dB

  std::atomic<int> volume_percent{kFullVolume};
  std::atomic<bool> muted{false};
  // While paused the chip makes no samples, so the music and its timer stand still.
  std::atomic<bool> paused{false};
  // Each channel's loudest audible operator as the last block of sound ended: its
  // envelope and total level as attenuation, 0 (full level) to kSilent.
  std::array<std::atomic<uint16_t>, 9> attenuation{};
};

}  // namespace sound
