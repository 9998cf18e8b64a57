/*
 * SongLoopClocks plays the module on a silent chip one timer interrupt at a time. Before each
 * interrupt it checks whether that interrupt is a row tick that comes back to position 0, row 0.
 * SongLoopSamples turns the first such clock into chip samples. RenderWav feeds the emulated
 * chip's output through an audio sink into the sound file in tenth-second chunks, stopping at the
 * first write error.
 */
#include "tools/korchid-play/wav_render.h"

#include <algorithm>

#include "music/player_state.h"
#include "program/progress.h"
#include "soundcard/bus_device.h"
#include "tools/korchid-play/headless_player.h"

std::vector<int64_t> SongLoopClocks(const std::vector<uint8_t>& module, double max_seconds,
                                    size_t loops) {
  play::SilentChip chip;
  play::HeadlessPlayer player;
  player.AttachChip(&chip);
  player.Start(module);
  pc::Machine& machine = player.machine();
  // Interrupts later than this clock are not examined.
  const auto last_clock = int64_t(max_seconds * pc::timing::kTimerHz);
  std::vector<int64_t> found;
  bool row_played = false;
  while (found.size() < loops) {
    const int64_t next = machine.next_timer_interrupt_clock();
    if (next > last_clock) break;
    const PlayerState& state = *ActiveState;
    if (state.tick_counter == 1) {  // the coming interrupt is a row tick
      // row_played skips the very first row tick, which plays position 0, row 0 at the start.
      if (row_played && state.order_position == 0 && state.row == 0) found.push_back(next);
      row_played = true;
    }
    player.RunUntilInterrupt(machine.program_timer_interrupts() + 1);
  }
  return found;
}

std::optional<int64_t> SongLoopSamples(const std::vector<uint8_t>& module, double max_seconds) {
  const std::vector<int64_t> loop = SongLoopClocks(module, max_seconds, 1);
  if (loop.empty()) return std::nullopt;
  // Rounds up to whole samples: with 10 clocks per sample, clocks 21 and 30 both give 3.
  return (loop[0] + pc::timing::kTimerClocksPerSample - 1) / pc::timing::kTimerClocksPerSample;
}

std::optional<std::string> RenderWav(const std::vector<uint8_t>& module, int64_t samples,
                                     sound::SoundFile& wav, bool quiet) {
  wav.Announce(samples);
  soundcard::BusDevice chip;
  play::HeadlessPlayer player;
  player.AttachChip(&chip);
  std::string error;
  player.host().SetAudioSink([&](const int16_t* data, size_t count) {
    // Only the first error is kept; the loop stops on it.
    if (error.empty()) error = wav.Write(data, count);
  });
  program::Progress progress(samples, "s of sound", "s of sound a second", quiet, kWavSampleRate);
  player.Start(module);
  // A tenth of a second at a time: the first failed write ends the work.
  constexpr int64_t kStep = kWavSampleRate / 10;
  for (int64_t done = 0; done < samples && error.empty(); done += kStep) {
    player.RenderSamples(std::min(kStep, samples - done));
    progress.Update(done);
  }
  progress.Finish();
  player.Stop();
  player.host().SetAudioSink(nullptr);
  // The file is closed only after every write succeeded.
  if (error.empty()) error = wav.Close();
  if (!error.empty()) return error;
  return std::nullopt;
}
