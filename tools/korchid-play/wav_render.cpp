#include "tools/korchid-play/wav_render.h"

#include <cstdio>

#include "music/player_state.h"
#include "opl2/bus_device.h"
#include "tools/korchid-play/headless_player.h"

std::vector<int64_t> SongLoopClocks(const std::vector<uint8_t>& module, double max_seconds,
                                    size_t loops) {
  SilentChip chip;
  HeadlessPlayer player;
  player.AttachChip(&chip);
  player.Start(module);
  pc::Machine& machine = player.machine();
  const auto last_clock = int64_t(max_seconds * pc::timing::kTimerHz);
  std::vector<int64_t> found;
  bool row_played = false;
  while (found.size() < loops) {
    const int64_t next = machine.next_timer_interrupt_clock();
    if (next > last_clock) break;
    const PlayerState& state = *ActiveState;
    if (state.tick_counter == 1) {  // the coming interrupt is a row tick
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
  return (loop[0] + pc::timing::kTimerClocksPerSample - 1) / pc::timing::kTimerClocksPerSample;
}

std::optional<std::string> RenderWav(const std::vector<uint8_t>& module, int64_t samples,
                                     const std::string& path, const host::SoundFormat& format) {
  host::SoundFile file(format);
  if (std::string error = file.Open(path); !error.empty()) return error;
  opl2::BusDevice chip;
  HeadlessPlayer player;
  player.AttachChip(&chip);
  player.host().SetAudioSink(
      [&file](const int16_t* data, size_t count) { file.Write(data, count); });
  player.Start(module);
  player.RenderSamples(samples);
  player.Stop();
  player.host().SetAudioSink(nullptr);
  if (std::string error = file.Close(); !error.empty()) {
    std::remove(path.c_str());
    return error;
  }
  return std::nullopt;
}
