// The sound device: the FM chip's samples through the card's output stage to the default
// audio device, resampled with the files' resampler when the device runs at another rate.
// The device's callback drives the machine: its timer interrupts fall at exact positions
// of the chip's sample stream.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "sound/sound_chain.h"
#include "sound/sound_controls.h"
#include "soundcard/bus_device.h"

namespace host {

class AudioDevice {
 public:
  AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice() { Close(); }

  // Opens the default device, attaches the chip to the machine and starts the sound.
  // Returns an empty string, or why there is no sound; the audio libraries print nothing.
  // The controls, when given, must outlive the device.
  std::string Open(pc::Machine& machine, soundcard::BusDevice& chip,
                   sound::SoundControls* controls);
  // Stops the sound; waits for a running callback.
  void Close();

  int rate() const { return rate_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  void Fill(int16_t* out, size_t count);
  void MeasureChannels();

  pc::Machine* machine_ = nullptr;
  soundcard::BusDevice* chip_ = nullptr;
  sound::SoundControls* controls_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  int rate_ = 0;
  std::unique_ptr<sound::SoundChain> chain_;
  std::vector<int16_t> chip_samples_;
  std::vector<int16_t> ready_;  // the device's samples not yet handed over
};

}  // namespace host
