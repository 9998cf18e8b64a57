#include "tools/korchid-play/wav_render.h"

#include <cstdio>
#include <fstream>

#include "host/headless_player.h"
#include "music/player_state.h"
#include "opl2/bus_device.h"

namespace {

void PutU16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
  PutU16(out, uint16_t(v & 0xFFFF));
  PutU16(out, uint16_t(v >> 16));
}

std::string WavHeader(uint32_t data_bytes) {
  std::string h = "RIFF";
  PutU32(h, 36 + data_bytes);
  h += "WAVEfmt ";
  PutU32(h, 16);  // size of the format chunk
  PutU16(h, 1);   // PCM
  PutU16(h, 1);   // mono
  PutU32(h, kWavSampleRate);
  PutU32(h, kWavSampleRate * 2);  // bytes a second
  PutU16(h, 2);                   // bytes a sample frame
  PutU16(h, 16);                  // bits a sample
  h += "data";
  PutU32(h, data_bytes);
  return h;
}

}  // namespace

std::optional<int64_t> SongLoopSamples(const std::vector<uint8_t>& module, double max_seconds) {
  host::SilentChip chip;
  host::HeadlessPlayer player;
  player.AttachChip(&chip);
  player.Start(module);
  pc::Machine& machine = player.machine();
  const auto last_clock = int64_t(max_seconds * pc::timing::kTimerHz);
  bool row_played = false;
  for (;;) {
    const int64_t next = machine.next_timer_interrupt_clock();
    if (next > last_clock) return std::nullopt;
    const PlayerState& state = *ActiveState;
    if (state.tick_counter == 1) {  // the coming interrupt is a row tick
      if (row_played && state.order_position == 0 && state.row == 0)
        return (next + pc::timing::kTimerClocksPerSample - 1) / pc::timing::kTimerClocksPerSample;
      row_played = true;
    }
    player.RunUntilInterrupt(machine.program_timer_interrupts() + 1);
  }
}

std::optional<std::string> RenderWav(const std::vector<uint8_t>& module, int64_t samples,
                                     const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return "cannot create " + path;
  file << WavHeader(uint32_t(samples * 2));

  opl2::BusDevice chip;
  host::HeadlessPlayer player;
  player.AttachChip(&chip);
  std::string buffer;
  player.host().SetAudioSink([&](const int16_t* data, size_t count) {
    buffer.clear();
    for (size_t i = 0; i < count; ++i) PutU16(buffer, uint16_t(data[i]));
    file.write(buffer.data(), std::streamsize(buffer.size()));
  });
  player.Start(module);
  player.RenderSamples(samples);
  player.Stop();
  player.host().SetAudioSink(nullptr);

  file.close();
  if (!file) {
    std::remove(path.c_str());
    return "cannot write " + path;
  }
  return std::nullopt;
}
