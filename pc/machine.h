// The model of the PC behind pc.h: VGA frame buffer and DAC, retrace status, keyboard
// latch, timer channel 0 with the interrupt controller and the vector table, the interrupt
// flag, memory blocks, the BIOS time of day, and the FM chip's two ports.
//
// One Machine is current at a time (pc.h's functions act on it). A host drives it: it says
// how reading the retrace status passes time (a virtual jump or a real sleep) and it runs
// the timer interrupts and the chip's samples through RenderAudio.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/pc.h"
#include "pc/timing.h"
#include "pc/vga.h"

namespace pc {

// The device behind ports 388h and 389h.
class FmDevice {
 public:
  virtual ~FmDevice() = default;
  virtual void WriteAddress(uint8_t reg) = 0;
  virtual void WriteData(uint8_t value) = 0;
  virtual uint8_t ReadStatus() = 0;
  // Produces the next samples of the chip's output stream.
  virtual void Generate(int16_t* out, size_t count) = 0;
};

// How the host passes time when the program reads the input status register.
class Host {
 public:
  virtual ~Host() = default;
  // Port 3DAh was read. When polling is true the program read the same value just before,
  // so it is waiting for a change: the host passes time up to the next change of the
  // retrace bit and returns the value after it. Otherwise it returns the current value.
  virtual uint8_t ReadInputStatus(bool polling) = 0;
  virtual void VideoModeSet(uint8_t /*mode*/) {}
};

// Thrown by Halt and RunError; the host's RunProgram turns it into the exit status.
struct ProgramExit {
  int status;
};

class Machine {
 public:
  static constexpr size_t kSegmentSize = 65536;

  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine that pc.h's functions act on.
  static Machine& Current();
  void MakeCurrent();

  void SetHost(Host* host) { host_ = host; }
  // Attaches the FM chip; without one, port 388h reads FFh as on a PC without a sound card.
  void AttachFm(FmDevice* device);

  // --- ports and services (pc.h) ---
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  void SetVideoMode(uint8_t mode);
  uint8_t* Segment(uint16_t segment);
  void* GetMem(uint16_t size);
  void FreeMem(void* block, uint16_t size);
  InterruptHandler GetIntVec(uint8_t vector);
  void SetIntVec(uint8_t vector, InterruptHandler handler);
  void DisableInterrupts();
  void EnableInterrupts();
  TimeOfDay GetTime() const;

  // --- what hosts and tests see and set ---
  uint8_t video_mode() const { return video_mode_; }
  const uint8_t* screen() const { return video_memory_.data(); }
  uint8_t* screen() { return video_memory_.data(); }
  const Dac& dac() const { return dac_; }
  void SetKeyboardLatch(uint8_t scan_code) { keyboard_latch_.store(scan_code); }
  uint8_t keyboard_latch() const { return keyboard_latch_.load(); }
  void SetBiosTicks(uint32_t ticks) { bios_ticks_.store(ticks % timing::kBiosTicksPerDay); }
  uint32_t bios_ticks() const { return bios_ticks_.load(); }
  // Timer channel 0's divisor as last programmed (1..65,536).
  uint32_t timer_divisor() const;
  // When the next timer interrupt falls due, in timer clocks from power-on.
  int64_t next_timer_interrupt_clock() const;
  bool program_timer_handler_installed() const;

  // Makes the n-th call of GetMem (1 = the first) fail, so tests can see the out-of-memory stop.
  void RefuseBlock(int n) { refused_block_ = n; }
  size_t live_blocks() const { return blocks_.size(); }
  size_t blocks_obtained() const { return blocks_obtained_; }

  // Optional record of the services the program called, in order ("mode 13", "getmem 64000",
  // "freemem 64000", "setvec 08 program", "cli", "sti", ...), for tests.
  void SetTrace(std::vector<std::string>* trace) { trace_ = trace; }
  // Optional watcher of the same service events as they happen (for fault injection).
  void SetEventHook(std::function<void(const std::string&)> hook) { event_hook_ = std::move(hook); }
  // Optional watcher of every port write (any thread; must be thread-safe if so used).
  void SetPortWriteObserver(std::function<void(uint16_t, uint8_t)> observer) {
    port_write_observer_ = std::move(observer);
  }

  // --- the time line, driven by the host ---
  // Renders count samples of the chip (out may be null when only time must pass) and runs
  // every timer interrupt that falls due on the way, each at its exact sample position.
  void RenderAudio(int16_t* out, size_t count);
  int64_t samples_rendered() const { return samples_rendered_.load(); }
  // The interrupts the program's handler received (not the BIOS's own).
  int64_t program_timer_interrupts() const { return program_timer_interrupts_.load(); }

  // A timer interrupt now, outside the timer's own schedule (fault injection in tests).
  void InjectTimerInterrupt() { DeliverTimerInterrupt(); }

  // Called by the host when the program has ended: a handler the program left installed
  // must not run any more, and the timer goes back to the BIOS.
  void ProgramEnded();

 private:
  void TraceEvent(const std::string& event);
  void DeliverTimerInterrupt();
  void DacWrite(uint8_t value);

  Host* host_ = nullptr;
  std::vector<std::string>* trace_ = nullptr;
  std::function<void(uint16_t, uint8_t)> port_write_observer_;
  std::function<void(const std::string&)> event_hook_;

  // VGA
  std::array<uint8_t, kSegmentSize> video_memory_{};
  Dac dac_{};
  uint8_t dac_index_ = 0;
  uint8_t dac_component_ = 0;
  uint8_t video_mode_ = 3;
  uint8_t last_status_ = 0xFF;

  std::atomic<uint8_t> keyboard_latch_{0};

  // Timer channel 0 and the interrupt controller.
  mutable std::mutex timer_mutex_;
  uint32_t timer_divisor_ = 65536;
  bool timer_high_byte_next_ = false;
  uint8_t timer_low_byte_ = 0;
  int64_t next_interrupt_clock_ = 65536;
  std::atomic<bool> in_service_{false};
  std::array<std::atomic<InterruptHandler>, 256> vectors_{};

  // The interrupt flag: a real lock that a delivering thread must take.
  std::mutex interrupt_lock_;
  std::atomic<std::thread::id> interrupts_disabled_by_{};
  bool interrupt_pending_ = false;

  std::atomic<uint32_t> bios_ticks_{0};
  std::atomic<int64_t> samples_rendered_{0};
  std::atomic<int64_t> program_timer_interrupts_{0};

  // Memory blocks: each a whole segment.
  std::map<void*, std::pair<uint16_t, std::unique_ptr<uint8_t[]>>> blocks_;
  size_t blocks_obtained_ = 0;
  int refused_block_ = 0;

  std::mutex fm_mutex_;
  FmDevice* fm_ = nullptr;
};

// Runs a program's entry on the current machine and returns its exit status: 0 when the
// entry returns, the status given to Halt otherwise.
int RunProgram(void (*entry)());

// The adapter's palette after a mode set (256 entries of three 6-bit components).
const Dac& DefaultVgaPalette();

}  // namespace pc
