/*
 * Plays the module on an emulated chip whose write observer copies each register write and its
 * timer clock into a VGM writer, up to the span's end. The loop point is marked before the first
 * write at or after the loop clock.
 */
#include "tools/korchid-play/vgm_render.h"

#include "sound/vgm_writer.h"
#include "soundcard/bus_device.h"
#include "tools/korchid-play/headless_player.h"

std::vector<uint8_t> RenderVgm(const std::vector<uint8_t>& module, const VgmSpan& span) {
  sound::VgmWriter vgm;
  soundcard::BusDevice chip;
  bool loop_marked = false;
  chip.SetWriteObserver([&](int64_t clock, uint8_t reg, uint8_t value) {
    if (clock >= span.end_clock) return;
    if (span.loop_clock && !loop_marked && clock >= *span.loop_clock) {
      vgm.MarkLoop(*span.loop_clock);
      loop_marked = true;
    }
    vgm.Write(clock, reg, value);
  });
  play::HeadlessPlayer player;
  player.AttachChip(&chip);
  player.Start(module);
  // The writes at the end clock itself still reach the chip: run one sample past it.
  player.RenderSamples(span.end_clock / pc::timing::kTimerClocksPerSample + 1 -
                       player.machine().samples_rendered());
  // The loop is still marked when no write came at or after the loop clock.
  if (span.loop_clock && !loop_marked) vgm.MarkLoop(*span.loop_clock);
  player.Stop();
  chip.SetWriteObserver(nullptr);
  return vgm.Finish(span.end_clock, {"K-ORCHID", "korchid-play", ""});
}
