/*
 * Runs the machine on a virtual clock that moves only when asked: a poll of the input status jumps
 * to the next retrace edge, and AdvanceTo walks retrace by retrace, rendering the chip's samples
 * up to each retrace start, latching any scheduled key, calling the observer and inserting any
 * scheduled pause. Pauses add host-only frames counted in paused_frames_, so keys_ and pauses_ are
 * looked up by host retrace number, the machine frame plus the paused frames. Samples pass through
 * the one reused buffer in chunks of at most its size.
 */
#include "host/headless/headless_host.h"

#include <algorithm>

namespace host {

HeadlessHost::HeadlessHost(pc::Machine& machine) : machine_(machine) { machine_.SetHost(this); }

HeadlessHost::~HeadlessHost() { machine_.SetHost(nullptr); }

uint8_t HeadlessHost::ReadInputStatus(bool polling) {
  // A poll moves the clock to the next retrace edge; a read without polling returns the status at
  // the current time and leaves the clock alone.
  if (polling) AdvanceTo(pc::timing::NextRetraceEdge(now_));
  return pc::InputStatusAt(now_);
}

void HeadlessHost::AdvanceTo(int64_t clock) {
  while (now_ < clock) {
    const int64_t frame = pc::timing::FrameAt(now_) + 1;
    const int64_t start = pc::timing::RetraceStart(frame);
    // When the next retrace lies past the target, only samples are rendered and the clock stops at
    // the target; no key, observer or pause fires.
    if (start > clock) {
      RenderUntil(clock);
      now_ = clock;
      break;
    }
    RenderUntil(start);
    now_ = start;
    // For example, after a pause of 3 frames, machine frame 10 is host retrace 13.
    const int64_t retrace = frame + paused_frames_;
    if (const auto key = keys_.find(retrace); key != keys_.end()) {
      machine_.SetKeyboardLatch(key->second);
    }
    if (observer_) observer_(retrace, machine_);
    // After the observer, so it sees retrace k before the still frames; a pause of 2 at host
    // retrace 5 makes the observer see 6 and 7, and the next machine frame becomes host retrace 8.
    if (const auto pause = pauses_.find(retrace); pause != pauses_.end()) {
      Pause(frame, pause->second);
    }
  }
}

void HeadlessHost::Pause(int64_t machine_frame, int64_t frames) {
  for (int64_t i = 1; i <= frames; ++i) {
    // The frame's length in samples, as the machine would have made them.
    const int64_t from = pc::timing::RetraceStart(machine_frame + i - 1);
    const int64_t to = pc::timing::RetraceStart(machine_frame + i);
    // Floored sample positions are subtracted, so consecutive silent frames add up to the count
    // the machine would have rendered over them.
    int64_t silence =
        to / pc::timing::kTimerClocksPerSample - from / pc::timing::kTimerClocksPerSample;
    audio_.fill(0);
    while (sink_ && silence > 0) {
      const size_t n = size_t(std::min<int64_t>(silence, int64_t(audio_.size())));
      sink_(audio_.data(), n);
      silence -= int64_t(n);
    }
    ++paused_frames_;
    if (observer_) observer_(machine_frame + paused_frames_, machine_);
  }
}

void HeadlessHost::RenderUntil(int64_t clock) {
  // Samples owed up to the clock, from the machine's own count; zero or less when already
  // rendered, so a repeated call for the same clock renders nothing.
  int64_t missing = clock / pc::timing::kTimerClocksPerSample - machine_.samples_rendered();
  while (missing > 0) {
    const size_t n = size_t(std::min<int64_t>(missing, int64_t(audio_.size())));
    if (sink_) {
      machine_.RenderAudio(audio_.data(), n);
      sink_(audio_.data(), n);
    } else {
      // Without a sink the machine still renders, so its sample count advances as it does with
      // one.
      machine_.RenderAudio(nullptr, n);
    }
    missing -= int64_t(n);
  }
}

}  // namespace host
