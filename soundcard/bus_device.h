// The OPL2 chip on ports 388h and 389h: an address latch in front of the emulated chip,
// and the time the ISA bus takes.
//
// Every access to the chip's ports takes one ISA I/O cycle, modelled as one timer clock
// (0.84 us; an audio sample is 24 of them). A program that writes a register and then
// reads the status port 28 times, as the classic write routine does, therefore spends
// 30 cycles, more than one sample, per register: a key-off followed by a key-on reaches
// the chip one sample apart and restarts the note, as it does on the real card. Register
// writes wait in a queue stamped with their bus time and take effect before the first
// sample that starts after it.
#pragma once

#include <algorithm>
#include <array>
#include <functional>

#include "opl2/chip.h"
#include "pc/machine.h"
#include "pc/timing.h"

namespace soundcard {

class BusDevice final : public pc::FmDevice {
 public:
  void WriteAddress(uint8_t reg) override {
    Access();
    address_ = reg;
  }

  void WriteData(uint8_t value) override {
    Access();
    if (write_observer_) write_observer_(bus_clock_, address_, value);
    // The timers only affect the status port, so they act at once.
    if (address_ >= 0x02 && address_ <= 0x04)
      chip_.Write(address_, value);
    else
      Push({bus_clock_, address_, value});
  }

  uint8_t ReadStatus() override {
    Access();
    return chip_.ReadStatus();
  }

  void Generate(int16_t* out, size_t count) override {
    while (count > 0) {
      const int64_t sample_clock = samples_ * pc::timing::kTimerClocksPerSample;
      while (pending_count_ > 0 && Front().clock <= sample_clock) ApplyFront();
      size_t n = count;
      if (pending_count_ > 0) {
        const int64_t due = Front().clock - sample_clock;
        n = size_t(std::min<int64_t>(int64_t(count), (due + pc::timing::kTimerClocksPerSample - 1) /
                                                         pc::timing::kTimerClocksPerSample));
      }
      chip_.Generate(out, n);
      out += n;
      count -= n;
      samples_ += int64_t(n);
    }
  }

  opl2::Chip& chip() { return chip_; }

  // Sees every register write with its bus time in timer clocks, as it is made (to record
  // the music as a register log).
  using WriteObserver = std::function<void(int64_t clock, uint8_t reg, uint8_t value)>;
  void SetWriteObserver(WriteObserver observer) { write_observer_ = std::move(observer); }

 private:
  struct Write {
    int64_t clock;
    uint8_t reg;
    uint8_t value;
  };

  // The queue is a fixed ring, so that the audio path never allocates. A burst longer
  // than the ring (no program here writes one) lets its oldest writes act early.
  static constexpr size_t kQueueSize = 1024;
  const Write& Front() const { return pending_[pending_head_]; }
  void ApplyFront() {
    chip_.Write(Front().reg, Front().value);
    pending_head_ = (pending_head_ + 1) % kQueueSize;
    --pending_count_;
  }
  void Push(const Write& write) {
    if (pending_count_ == kQueueSize) ApplyFront();
    pending_[(pending_head_ + pending_count_) % kQueueSize] = write;
    ++pending_count_;
  }

  // One bus cycle, which cannot begin before the current sample position.
  void Access() {
    bus_clock_ = std::max(bus_clock_, samples_ * pc::timing::kTimerClocksPerSample) + 1;
  }

  opl2::Chip chip_;
  uint8_t address_ = 0;
  int64_t samples_ = 0;    // samples generated so far
  int64_t bus_clock_ = 0;  // end of the last bus cycle, in timer clocks
  std::array<Write, kQueueSize> pending_{};
  size_t pending_head_ = 0;
  size_t pending_count_ = 0;
  WriteObserver write_observer_;
};

}  // namespace soundcard
