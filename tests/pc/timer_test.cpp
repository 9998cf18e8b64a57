// Timer channel 0, the interrupt controller, the interrupt flag and the time of day.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/headless_pc.h"

namespace {

// Globals outlive a test, so the fixture constructor resets them.
std::vector<int64_t> g_positions;  // sample positions at which the handler ran
// False leaves the interrupt unacknowledged at the controller, so no further interrupt comes.
bool g_acknowledge = true;

void RecordingHandler() {
  g_positions.push_back(pc::Machine::Current().samples_rendered());
  if (g_acknowledge) pc::Out(pc::kPicCommand, pc::kEndOfInterrupt);
}

void SetDivisor(uint16_t divisor) {
  // Low byte first, then high byte.
  pc::Out(pc::kPitChannel0, uint8_t(divisor));
  pc::Out(pc::kPitChannel0, uint8_t(divisor >> 8));
}

class TimerTest : public ::testing::Test, public test_support::HeadlessPc {
 protected:
  TimerTest() : HeadlessPc(Fm::kNone) {
    g_positions.clear();
    g_acknowledge = true;
  }
};

TEST_F(TimerTest, InterruptsFallOnExactSamplePositions) {
  // The BIOS period (65,536 clocks) runs out first, then the new divisor counts.
  SetDivisor(23863);
  pc::SetIntVec(pc::kTimerVector, &RecordingHandler);
  // Two seconds of samples at 24 timer clocks per sample gives 2,386,368 clocks.
  host.AdvanceSamples(49716 * 2);
  ASSERT_GE(g_positions.size(), 3u);
  for (size_t i = 0; i < g_positions.size(); ++i) {
    // Interrupt i falls at clock 65536 + i * 23863 and shows up at the first sample at or after
    // it. For i = 0: (65536 + 23) / 24 = 2731.
    const int64_t clock = 65536 + int64_t(i) * 23863;
    EXPECT_EQ(g_positions[i], (clock + 23) / 24) << "interrupt " << i;
  }
  // About 50 a second: 1,193,182 / 23,863.
  EXPECT_EQ(machine.program_timer_interrupts(), int64_t(g_positions.size()));
  // (2386368 - 65536) / 23863 = 97, plus the first interrupt, makes 98.
  EXPECT_EQ(g_positions.size(), size_t((49716 * 2 * 24 - 65536) / 23863 + 1));
}

TEST_F(TimerTest, DivisorZeroMeans65536) {
  // A zero written to both bytes means 65536.
  SetDivisor(0);
  EXPECT_EQ(machine.timer_divisor(), 65536u);
  SetDivisor(0xFFFF);
  EXPECT_EQ(machine.timer_divisor(), 65535u);
}

TEST_F(TimerTest, WithoutEndOfInterruptNoFurtherInterruptComes) {
  g_acknowledge = false;
  pc::SetIntVec(pc::kTimerVector, &RecordingHandler);
  // The first interrupt comes after 65,536 clocks, about 2731 samples. Without an end of
  // interrupt, it is the only one in the second.
  host.AdvanceSamples(49716);
  EXPECT_EQ(g_positions.size(), 1u);
}

TEST_F(TimerTest, TimeOfDayStandsStillUnderAHandlerThatDoesNotChain) {
  // 64,800 ticks at about 18.2 a second is just under an hour, so after 5 more seconds the time
  // still reads 0:59.
  machine.SetBiosTicks(18 * 3600);  // about 1 a.m.
  host.AdvanceSamples(49716 * 5);
  const pc::TimeOfDay running = pc::GetTime();
  EXPECT_EQ(running.hour, 0);
  EXPECT_EQ(running.minute, 59);
  const uint32_t ticks = machine.bios_ticks();
  pc::SetIntVec(pc::kTimerVector, &RecordingHandler);
  host.AdvanceSamples(49716 * 5);
  // A handler that does not chain to the BIOS stops the tick count.
  EXPECT_EQ(machine.bios_ticks(), ticks);
  EXPECT_FALSE(g_positions.empty());
}

TEST_F(TimerTest, HeadlessInterruptHeldWhileDisabledRunsAtEnable) {
  pc::SetIntVec(pc::kTimerVector, &RecordingHandler);
  pc::DisableInterrupts();
  host.AdvanceSamples(49716);
  EXPECT_TRUE(g_positions.empty());
  pc::EnableInterrupts();
  // The handler runs inside EnableInterrupts, before it returns.
  EXPECT_EQ(g_positions.size(), 1u);  // the controller latches one request
}

std::atomic<int> g_thread_calls{0};
void CountingHandler() {
  ++g_thread_calls;
  pc::Out(pc::kPicCommand, pc::kEndOfInterrupt);
}

TEST(InterruptFlag, DisablingInterruptsHoldsOffTheDeliveringThread) {
  pc::Machine machine;
  // A bare Machine without the headless rig; MakeCurrent sends the pc:: calls to it.
  machine.MakeCurrent();
  g_thread_calls = 0;
  pc::SetIntVec(pc::kTimerVector, &CountingHandler);
  pc::DisableInterrupts();
  std::atomic<bool> rendered{false};
  std::thread audio([&] {
    machine.RenderAudio(nullptr, 49716);  // crosses many interrupt times
    rendered = true;
  });
  // The 50 ms give the audio thread time to reach an interrupt. It must wait there, neither
  // running the handler nor passing it, so rendering has not finished.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(g_thread_calls.load(), 0);
  EXPECT_FALSE(rendered.load());
  pc::EnableInterrupts();
  // Enabling interrupts lets the waiting thread run the handler and finish.
  audio.join();
  EXPECT_GT(g_thread_calls.load(), 0);
}

}  // namespace
