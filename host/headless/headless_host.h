// A host on a virtual clock: no window and no waiting. Time passes only when the program
// polls the retrace status (each poll jumps to the next change of the retrace bit), so a
// run is the same every time. Timer interrupts and the chip's samples are produced on the
// way, and an observer sees the screen and the DAC at the start of every retrace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "pc/machine.h"

namespace host {

class HeadlessHost final : public pc::Host {
 public:
  explicit HeadlessHost(pc::Machine& machine);
  ~HeadlessHost() override;

  uint8_t ReadInputStatus(bool polling) override;

  // Called at the start of retrace k (k = 1 is the first retrace after power-on).
  using RetraceObserver = std::function<void(int64_t retrace, pc::Machine& machine)>;
  void SetRetraceObserver(RetraceObserver observer) { observer_ = std::move(observer); }
  // Receives every sample the chip produces (silence when no chip is attached).
  using AudioSink = std::function<void(const int16_t* samples, size_t count)>;
  void SetAudioSink(AudioSink sink) { sink_ = std::move(sink); }
  // Puts a scan code on the keyboard port at the start of retrace k, before the observer.
  void KeyAtRetrace(int64_t retrace, uint8_t scan_code) { keys_[retrace] = scan_code; }

  // Pause: right after retrace k, the whole PC stands still for `frames` frames (no time
  // passes for it: no retrace, no timer interrupt, no sample of the chip) while the host's
  // own frames go on. The observer sees the still machine at each of them, the sink gets
  // their length in silence; then the PC goes on exactly where it stopped. From then on,
  // retrace numbers (the observer's and KeyAtRetrace's) count the paused frames too.
  void PauseAfterRetrace(int64_t retrace, int64_t frames) { pauses_[retrace] = frames; }

  // Passes virtual time, in timer clocks since power-on.
  void AdvanceTo(int64_t clock);
  void AdvanceSamples(int64_t samples) {
    AdvanceTo(now_ + samples * pc::timing::kTimerClocksPerSample);
  }
  // The machine's time (paused frames do not count) and the host's retraces (they do).
  int64_t now() const { return now_; }
  int64_t retraces() const { return pc::timing::FrameAt(now_) + paused_frames_; }

 private:
  void RenderUntil(int64_t clock);
  void Pause(int64_t machine_frame, int64_t frames);

  pc::Machine& machine_;
  int64_t now_ = 0;
  RetraceObserver observer_;
  AudioSink sink_;
  std::map<int64_t, uint8_t> keys_;
  std::map<int64_t, int64_t> pauses_;  // host retrace -> frames
  int64_t paused_frames_ = 0;          // host retraces so far that the machine did not see
  // Reused for every stretch of samples: a run of hours allocates nothing per frame.
  std::array<int16_t, 4096> audio_{};
};

}  // namespace host
