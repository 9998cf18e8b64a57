#include "tools/korchid-play/headless_player.h"

#include <algorithm>

#include "music/player.h"

namespace play {

HeadlessPlayer::HeadlessPlayer() { machine_.MakeCurrent(); }

HeadlessPlayer::~HeadlessPlayer() {
  if (playing_) Stop();
  machine_.AttachFm(nullptr);
}

void HeadlessPlayer::Start(const std::vector<uint8_t>& module) {
  module_ = module;
  machine_.MakeCurrent();
  ClearPlayerGlobals();
  StartMusic(module_.data(), uint16_t(module_.size()));
  playing_ = true;
}

void HeadlessPlayer::Stop() {
  machine_.MakeCurrent();
  StopMusic();
  playing_ = false;
}

void HeadlessPlayer::RunUntilInterrupt(int64_t count) {
  // An interrupt runs when the sample at or after its clock is made: two samples past its
  // clock always include it, and never the next one, thousands of clocks later.
  while (machine_.program_timer_interrupts() < count)
    host_.AdvanceTo(machine_.next_timer_interrupt_clock() + 2 * pc::timing::kTimerClocksPerSample);
}

void SilentChip::Generate(int16_t* out, size_t count) { std::fill_n(out, count, int16_t{0}); }

}  // namespace play
