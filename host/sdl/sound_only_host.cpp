/*
 * Runs a program with the FM chip on the sound device and no window. The host answers only the
 * retrace status, timed on the wall clock since its construction. RunWithSoundOnly runs the entry
 * only once the device has opened, then detaches FM and host before the block ends.
 */
#include "host/sdl/sound_only_host.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "host/sdl/audio_device.h"
#include "host/sdl/wall_clock.h"
#include "pc/machine.h"
#include "soundcard/bus_device.h"

namespace host {
namespace {

class SoundOnlyHost final : public pc::Host {
 public:
  // When polling, sleeps until the next retrace edge and reports the status at that edge, so a
  // busy-wait on retrace paces the program in real time; otherwise it reports the status at this
  // moment.
  uint8_t ReadInputStatus(bool polling) override {
    const int64_t now = ToTimerClocks(Clock::now() - start_);
    if (!polling) return pc::InputStatusAt(now);
    const int64_t edge = pc::timing::NextRetraceEdge(now);
    std::this_thread::sleep_until(start_ + FromTimerClocks(edge));
    return pc::InputStatusAt(edge);
  }

 private:
  const Clock::time_point start_ = Clock::now();
};

}  // namespace

SoundOnlyResult RunWithSoundOnly(void (*entry)(), sound::SoundControls* controls) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SoundOnlyResult result;
  {
    pc::Machine machine;
    machine.MakeCurrent();
    SoundOnlyHost host;
    machine.SetHost(&host);
    soundcard::BusDevice chip;
    AudioDevice audio;
    // Empty means the device opened; otherwise it holds the reason, the program never runs and the
    // status stays 0.
    result.no_sound = audio.Open(machine, chip, controls);
    if (result.no_sound.empty()) {
      result.status = pc::RunProgram(entry);
      audio.Close();
    }
    // Cleared before the closing brace destroys chip and host, which go before the machine does.
    machine.AttachFm(nullptr);
    machine.SetHost(nullptr);
  }
  SDL_Quit();
  return result;
}

}  // namespace host
