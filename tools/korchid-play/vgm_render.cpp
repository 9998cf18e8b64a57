#include "tools/korchid-play/vgm_render.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/messages.h"
#include "host/vgm_writer.h"
#include "opl2/bus_device.h"
#include "tools/korchid-play/headless_player.h"

std::vector<uint8_t> RenderVgm(const std::vector<uint8_t>& module, const VgmSpan& span) {
  host::VgmWriter vgm;
  opl2::BusDevice chip;
  bool loop_marked = false;
  chip.SetWriteObserver([&](int64_t clock, uint8_t reg, uint8_t value) {
    if (clock >= span.end_clock) return;
    if (span.loop_clock && !loop_marked && clock >= *span.loop_clock) {
      vgm.MarkLoop(*span.loop_clock);
      loop_marked = true;
    }
    vgm.Write(clock, reg, value);
  });
  HeadlessPlayer player;
  player.AttachChip(&chip);
  player.Start(module);
  // The writes at the end clock itself still reach the chip: run one sample past it.
  player.RenderSamples(span.end_clock / pc::timing::kTimerClocksPerSample + 1 -
                       player.machine().samples_rendered());
  if (span.loop_clock && !loop_marked) vgm.MarkLoop(*span.loop_clock);
  player.Stop();
  chip.SetWriteObserver(nullptr);
  return vgm.Finish(span.end_clock, {"K-ORCHID", "korchid-play", ""});
}

std::string WriteVgmFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string part = path + "." + std::to_string(getpid()) + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return path + ": " + host::SystemError(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    std::remove(part.c_str());
    return path + ": " + host::SystemError(written ? errno : error);
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    const int rename_error = errno;
    std::remove(part.c_str());
    return path + ": " + host::SystemError(rename_error);
  }
  return {};
}
