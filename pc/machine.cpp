/*
 * Models the PC behind pc.h, and every free function at the end forwards to Machine::Current(), so
 * MakeCurrent must run before the program's first call or Current aborts. The program's thread
 * reaches the machine through ports and services, while the host's thread calls RenderAudio, which
 * interleaves chip samples with timer interrupts at their clock positions. The interrupt flag is
 * the mutex interrupt_lock_: CLI takes it, so a delivering thread blocks until STI. RunProgram
 * catches the ProgramExit thrown by Halt and RunError, then ProgramEnded drops a lock the program
 * still held and restores the BIOS timer handler.
 */
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

// The destructor clears this only while it still points at the machine being destroyed.
std::atomic<Machine*> g_current{nullptr};
// Per thread and true only while a handler runs; it turns CLI and STI into no-ops there and stops
// a nested delivery.
thread_local bool t_in_interrupt = false;

// The BIOS's own timer handler: counts the time of day and acknowledges the interrupt.
void BiosTimerHandler() {
  Machine& m = Machine::Current();
  // SetBiosTicks wraps the count at a day's worth of ticks.
  m.SetBiosTicks(m.bios_ticks() + 1);
  // This goes through the current machine's Out, which clears in_service_; without it no further
  // timer interrupt would be delivered.
  Out(kPicCommand, kEndOfInterrupt);
}

// Keeps only the low byte, so 8 gives "08".
std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

}  // namespace

Machine::Machine() {
  // Every vector starts empty except the timer's, so program_timer_handler_installed is false
  // until the program sets vector 08h.
  for (auto& v : vectors_) v.store(nullptr);
  vectors_[kTimerVector].store(&BiosTimerHandler);
  std::copy(DefaultVgaPalette().begin(), DefaultVgaPalette().end(), dac_.begin());
}

Machine::~Machine() {
  Machine* self = this;
  g_current.compare_exchange_strong(self, nullptr);
}

Machine& Machine::Current() {
  Machine* m = g_current.load();
  if (m == nullptr) {
    std::fputs("no machine is current\n", stderr);
    std::abort();
  }
  return *m;
}

void Machine::MakeCurrent() { g_current.store(this); }

void Machine::AttachFm(FmDevice* device) {
  std::lock_guard lock(fm_mutex_);
  fm_ = device;
}

void Machine::TraceEvent(const std::string& event) {
  static std::mutex trace_mutex;
  if (trace_ != nullptr) {
    std::lock_guard lock(trace_mutex);
    trace_->push_back(event);
  }
  if (event_hook_) event_hook_(event);
}

// ---------------------------------------------------------------------------- ports

uint8_t Machine::In(uint16_t port) {
  switch (port) {
    case kInputStatus1: {
      // Without a host each read flips the retrace bit, so a polling loop sees a change on its
      // next read; since last_status_ starts at FFh the first read gives F7h.
      if (host_ == nullptr) return last_status_ = uint8_t(last_status_ ^ kRetraceBit);
      // A second read of the same value means the program is polling for a change.
      const uint8_t now = host_->ReadInputStatus(false);
      return last_status_ = (now == last_status_ ? host_->ReadInputStatus(true) : now);
    }
    case kKeyboardData:
      return keyboard_latch_.load();
    case kFmAddress: {
      std::lock_guard lock(fm_mutex_);
      return fm_ ? fm_->ReadStatus() : 0xFF;
    }
    default:
      return 0xFF;
  }
}

void Machine::Out(uint16_t port, uint8_t value) {
  if (port_write_observer_) port_write_observer_(port, value);
  switch (port) {
    case kPitChannel0: {
      std::lock_guard lock(timer_mutex_);
      if (!timer_high_byte_next_) {
        timer_low_byte_ = value;
      } else {
        // The low byte came first; a count of 0 means 65,536, and low 9Ch with high 2Eh gives
        // 11,932.
        const uint32_t count = uint32_t(value) << 8 | timer_low_byte_;
        timer_divisor_ = count == 0 ? 65536 : count;
      }
      // The flip-flop only toggles on writes, so an odd number of writes leaves the next byte read
      // as a high byte.
      timer_high_byte_next_ = !timer_high_byte_next_;
      break;
    }
    case kPicCommand:
      if (value == kEndOfInterrupt) in_service_ = false;
      break;
    case kDacWriteIndex:
      dac_index_ = value;
      dac_component_ = 0;
      break;
    case kDacData:
      DacWrite(value);
      break;
    case kFmAddress: {
      std::lock_guard lock(fm_mutex_);
      if (fm_) fm_->WriteAddress(value);
      break;
    }
    case kFmData: {
      std::lock_guard lock(fm_mutex_);
      if (fm_) fm_->WriteData(value);
      break;
    }
    default:
      break;
  }
}

void Machine::DacWrite(uint8_t value) {
  // The index is at most 255, so the offset stays within 255 * 3 + 2 = 767.
  dac_[dac_index_ * 3 + dac_component_] = value & 0x3F;  // the DAC keeps six bits
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    ++dac_index_;  // wraps from 255 to 0
  }
}

// --------------------------------------------------------------------------- video

void Machine::SetVideoMode(uint8_t mode) {
  video_mode_ = mode;
  video_memory_.fill(0);
  // Only mode 13h restores the default palette; other modes keep the DAC as it was.
  if (mode == 0x13) dac_ = DefaultVgaPalette();
  dac_index_ = 0;
  dac_component_ = 0;
  TraceEvent("mode " + Hex2(mode));
  if (host_) host_->VideoModeSet(mode);
}

uint8_t* Machine::Segment(uint16_t segment) {
  if (segment != kVideoSegment) {
    std::fprintf(stderr, "segment %04X is not modelled\n", segment);
    std::abort();
  }
  return video_memory_.data();
}

// -------------------------------------------------------------------------- memory

void* Machine::GetMem(uint16_t size) {
  ++blocks_obtained_;
  // blocks_obtained_ is already at least 1 here, so a refused_block_ of 0 never refuses.
  if (int(blocks_obtained_) == refused_block_) {
    TraceEvent("getmem " + std::to_string(size) + " refused");
    // RunError throws, so no block is made or recorded for the refused call.
    RunError(203);
  }
  auto block = std::make_unique<uint8_t[]>(kSegmentSize);
  // Fresh memory is not zero on a real machine; a fixed pattern keeps runs repeatable.
  std::memset(block.get(), 0xA5, kSegmentSize);
  void* address = block.get();
  // The map key is the address the program gets back; the stored size is what FreeMem must be
  // given.
  blocks_[address] = {size, std::move(block)};
  TraceEvent("getmem " + std::to_string(size));
  return address;
}

void Machine::FreeMem(void* block, uint16_t size) {
  const auto it = blocks_.find(block);
  // Freeing an unknown address, or a known one with another size, stops the program before
  // anything is erased.
  if (it == blocks_.end() || it->second.first != size) RunError(204);  // invalid pointer
  blocks_.erase(it);
  TraceEvent("freemem " + std::to_string(size));
}

// ---------------------------------------------------------------------- interrupts

InterruptHandler Machine::GetIntVec(uint8_t vector) {
  TraceEvent("getvec " + Hex2(vector));
  return vectors_[vector].load();
}

void Machine::SetIntVec(uint8_t vector, InterruptHandler handler) {
  vectors_[vector].store(handler);
  TraceEvent("setvec " + Hex2(vector) + (handler == &BiosTimerHandler ? " bios" : " program"));
}

void Machine::DisableInterrupts() {
  // The mutex is not recursive, so a second CLI from the thread that holds it must return without
  // locking.
  if (t_in_interrupt) return;  // a handler already runs with interrupts disabled
  if (interrupts_disabled_by_.load() == std::this_thread::get_id()) return;
  interrupt_lock_.lock();
  interrupts_disabled_by_.store(std::this_thread::get_id());
  TraceEvent("cli");
}

void Machine::EnableInterrupts() {
  if (t_in_interrupt) return;
  // Only the thread that took the lock may release it; an STI from any other thread does nothing.
  if (interrupts_disabled_by_.load() != std::this_thread::get_id()) return;
  interrupts_disabled_by_.store(std::thread::id{});
  interrupt_lock_.unlock();
  TraceEvent("sti");
  // On a headless host the interrupt that fell due meanwhile was held back: run it now.
  if (interrupt_pending_) {
    interrupt_pending_ = false;
    DeliverTimerInterrupt();
  }
}

uint32_t Machine::timer_divisor() const {
  std::lock_guard lock(timer_mutex_);
  return timer_divisor_;
}

int64_t Machine::next_timer_interrupt_clock() const {
  std::lock_guard lock(timer_mutex_);
  return next_interrupt_clock_;
}

bool Machine::program_timer_handler_installed() const {
  return vectors_[kTimerVector].load() != &BiosTimerHandler;
}

void Machine::DeliverTimerInterrupt() {
  if (t_in_interrupt) return;  // a handler runs with interrupts disabled and is never re-entered
  // Locking here would deadlock this thread on its own lock, so the interrupt is held until its
  // EnableInterrupts.
  if (interrupts_disabled_by_.load() == std::this_thread::get_id()) {
    interrupt_pending_ = true;  // the same thread disabled them: hold it until STI
    return;
  }
  std::lock_guard lock(interrupt_lock_);  // waits while the program has interrupts disabled
  // in_service_ is set before the handler runs and cleared only by an end-of-interrupt write to
  // port 20h.
  if (in_service_) return;                // never acknowledged: the controller holds it back
  const InterruptHandler handler = vectors_[kTimerVector].load();
  if (handler == nullptr) return;
  if (handler != &BiosTimerHandler) ++program_timer_interrupts_;
  in_service_ = true;
  t_in_interrupt = true;
  handler();
  t_in_interrupt = false;
}

void Machine::RenderAudio(int16_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    // Interrupts due at or before the current sample's clock run first; the schedule advances
    // before each delivery with timer_mutex_ released, because a handler reprogramming the timer
    // through Out takes that mutex, and a new divisor then applies from the following interrupt.
    const int64_t clock = samples_rendered_.load() * timing::kTimerClocksPerSample;
    int64_t next;
    for (;;) {
      {
        std::lock_guard lock(timer_mutex_);
        next = next_interrupt_clock_;
        if (next > clock) break;
        next_interrupt_clock_ += timer_divisor_;
      }
      DeliverTimerInterrupt();
    }
    // Ceiling division: because next is past clock, n is at least 1, and a gap of one clock still
    // renders one sample.
    const int64_t until_interrupt =
        (next - clock + timing::kTimerClocksPerSample - 1) / timing::kTimerClocksPerSample;
    const size_t n = size_t(std::min<int64_t>(until_interrupt, int64_t(count - done)));
    {
      std::lock_guard lock(fm_mutex_);
      if (out != nullptr) {
        if (fm_)
          fm_->Generate(out + done, n);
        else
          std::fill_n(out + done, n, int16_t{0});
      } else if (fm_) {
        // Without an output buffer the chip still generates, in 512-sample parts, so its state
        // keeps pace with time.
        int16_t scratch[512];
        for (size_t left = n; left > 0;) {
          const size_t part = std::min(left, std::size(scratch));
          fm_->Generate(scratch, part);
          left -= part;
        }
      }
    }
    samples_rendered_ += int64_t(n);
    done += n;
  }
}

void Machine::ProgramEnded() {
  // A program that ended with interrupts disabled on this thread would otherwise leave the host's
  // delivery blocked.
  if (interrupts_disabled_by_.load() == std::this_thread::get_id()) {
    interrupts_disabled_by_.store(std::thread::id{});
    interrupt_lock_.unlock();
  }
  vectors_[kTimerVector].store(&BiosTimerHandler);
}

// ------------------------------------------------------------------------- time

TimeOfDay Machine::GetTime() const {
  // Ticks of 65,536 timer clocks, as DOS converts them, in hundredths of a second.
  const uint64_t hundredths = uint64_t(bios_ticks_.load()) * 6553600 / 1193180;
  // hundredths is ticks * 65,536 * 100 / 1,193,180 rounded down, so 18 ticks give 98; an hour is
  // 360,000 hundredths and a minute 6,000.
  return TimeOfDay{uint8_t(hundredths / 360000), uint8_t(hundredths / 6000 % 60),
                   uint8_t(hundredths / 100 % 60), uint8_t(hundredths % 100)};
}

// ---------------------------------------------------------------- program runner

int RunProgram(void (*entry)()) {
  int status = 0;
  try {
    entry();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  // Runs after a normal return and after Halt alike; any other exception passes through without
  // it.
  Machine::Current().ProgramEnded();
  return status;
}

// ------------------------------------------------------------------ pc.h services

uint8_t In(uint16_t port) { return Machine::Current().In(port); }
void Out(uint16_t port, uint8_t value) { Machine::Current().Out(port, value); }
void OutBlock(uint16_t port, const uint8_t* data, size_t count) {
  Machine& m = Machine::Current();
  // Each byte goes through Out one at a time, so a DAC triple or the port observer sees the same
  // sequence as separate writes.
  for (size_t i = 0; i < count; ++i) m.Out(port, data[i]);
}
void SetVideoModeBios(uint8_t mode) { Machine::Current().SetVideoMode(mode); }
uint8_t* SegmentPointer(uint16_t segment) { return Machine::Current().Segment(segment); }
void* GetMem(uint16_t size) { return Machine::Current().GetMem(size); }
void FreeMem(void* block, uint16_t size) { Machine::Current().FreeMem(block, size); }
InterruptHandler GetIntVec(uint8_t vector) { return Machine::Current().GetIntVec(vector); }
void SetIntVec(uint8_t vector, InterruptHandler handler) {
  Machine::Current().SetIntVec(vector, handler);
}
void DisableInterrupts() { Machine::Current().DisableInterrupts(); }
void EnableInterrupts() { Machine::Current().EnableInterrupts(); }
TimeOfDay GetTime() { return Machine::Current().GetTime(); }

// Only RunProgram catches this, turning the status into its return value.
void Halt(uint8_t status) { throw ProgramExit{status}; }

void RunError(uint8_t code) {
  const char* what = code == 203 ? "out of memory" : code == 204 ? "invalid pointer" : "error";
  std::fprintf(stderr, "Runtime error %u (%s)\n", unsigned(code), what);
  Halt(code);
}

}  // namespace pc
