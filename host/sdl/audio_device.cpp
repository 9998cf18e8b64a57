#include "host/sdl/audio_device.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr int kBufferSamples = 512;
constexpr size_t kChipBlock = 2048;

extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its errors on the terminal through a handler of its own: a machine without a
// sound card would see a screenful before our one line. SDL loads the same library, so a
// silent handler set here stays in force for it.
void SilenceAlsa() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(ErrorHandler);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;  // no ALSA: nothing to silence
  const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(&IgnoreAlsaError);
}

}  // namespace

std::string AudioDevice::Open(pc::Machine& machine, soundcard::BusDevice& chip,
                              sound::SoundControls* controls) {
  SilenceAlsa();
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  subsystem_ = true;
  machine_ = &machine;
  chip_ = &chip;
  controls_ = controls;
  SDL_AudioSpec want{};
  want.freq = int(sound::kChipSampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    std::string reason = SDL_GetError();
    Close();
    return reason.empty() ? "the audio device cannot be opened" : reason;
  }
  rate_ = have.freq;
  chain_ = std::make_unique<sound::SoundChain>(uint32_t(rate_), false);
  chip_samples_.resize(kChipBlock);
  ready_.reserve(4 * kChipBlock);
  machine.AttachFm(&chip);
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

void AudioDevice::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
}

void AudioDevice::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioDevice*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                        size_t(bytes) / sizeof(int16_t));
}

void AudioDevice::Fill(int16_t* out, size_t count) {
  if (controls_ != nullptr && controls_->paused.load()) {
    std::fill_n(out, count, int16_t{0});
    return;
  }
  while (ready_.size() < count) {
    // At the chip's rate exactly what is missing; at another, about that much.
    const size_t missing = count - ready_.size();
    const size_t wanted =
        rate_ == int(sound::kChipSampleRate)
            ? missing
            : size_t(uint64_t(missing) * sound::kChipSampleRate / uint32_t(rate_)) + 1;
    const size_t n = std::min(kChipBlock, wanted);
    machine_->RenderAudio(chip_samples_.data(), n);
    chain_->Process(chip_samples_.data(), n, ready_);
  }
  std::copy_n(ready_.begin(), count, out);
  ready_.erase(ready_.begin(), ready_.begin() + long(count));
  if (controls_ == nullptr) return;
  const int volume = controls_->muted.load() ? 0 : controls_->volume_percent.load();
  if (volume != sound::SoundControls::kFullVolume) {
    for (size_t i = 0; i < count; ++i)
      out[i] = int16_t(out[i] * volume / sound::SoundControls::kFullVolume);
  }
  MeasureChannels();
}

void AudioDevice::MeasureChannels() {
  // The chip's envelopes change only in this thread, in RenderAudio.
  for (int c = 0; c < 9; ++c)
    controls_->attenuation[size_t(c)].store(uint16_t(
        std::min<int>(chip_->chip().ChannelAttenuation(c), sound::SoundControls::kSilent)));
}

}  // namespace host
