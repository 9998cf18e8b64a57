/*
 * Drives the machine on a virtual clock: a poll of the input status jumps to the next retrace
 * edge, and AdvanceTo renders the chip's samples up to each retrace start in turn, sets any key
 * scheduled for that retrace and calls the observer, stopping at the target clock when it falls
 * between retraces.
 */
#include "host/headless_host.h"

#include <algorithm>

namespace host {

HeadlessHost::HeadlessHost(pc::Machine& machine) : machine_(machine) { machine_.SetHost(this); }

HeadlessHost::~HeadlessHost() { machine_.SetHost(nullptr); }

uint8_t HeadlessHost::ReadInputStatus(bool polling) {
  if (polling) AdvanceTo(pc::timing::NextRetraceEdge(now_));
  // The retrace bit together with bit 0 during retrace, zero otherwise.
  return pc::timing::InRetrace(now_) ? uint8_t(pc::kRetraceBit | 1) : uint8_t(0);
}

void HeadlessHost::AdvanceTo(int64_t clock) {
  while (now_ < clock) {
    const int64_t frame = pc::timing::FrameAt(now_) + 1;
    const int64_t start = pc::timing::RetraceStart(frame);
    if (start > clock) {
      RenderUntil(clock);
      now_ = clock;
      break;
    }
    RenderUntil(start);
    now_ = start;
    if (const auto key = keys_.find(frame); key != keys_.end()) {
      machine_.SetKeyboardLatch(key->second);
    }
    if (observer_) observer_(frame, machine_);
  }
}

void HeadlessHost::RenderUntil(int64_t clock) {
  // For example, a clock worth 1000 samples with 600 already rendered leaves 400, passed on in
  // chunks of at most 4096.
  int64_t missing = clock / pc::timing::kTimerClocksPerSample - machine_.samples_rendered();
  while (missing > 0) {
    const size_t n = size_t(std::min<int64_t>(missing, int64_t(audio_.size())));
    if (sink_) {
      machine_.RenderAudio(audio_.data(), n);
      sink_(audio_.data(), n);
    } else {
      machine_.RenderAudio(nullptr, n);
    }
    missing -= int64_t(n);
  }
}

}  // namespace host
