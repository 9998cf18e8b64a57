// The PC model as the program sees it through its ports and services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/headless_pc.h"

namespace {

// Fm::kNone builds the rig with no FM chip. The fixture inherits HeadlessPc, so tests use machine
// and host directly.
class MachineTest : public ::testing::Test, public test_support::HeadlessPc {
 protected:
  MachineTest() : HeadlessPc(Fm::kNone) {}
};

TEST_F(MachineTest, DacIndexAdvancesAfterEveryTripleAndKeepsSixBits) {
  // Nine bytes from index 254 fill entry 254, then entry 255, then wrap around to entry 0. The DAC
  // array is flat, with three bytes per entry.
  pc::Out(pc::kDacWriteIndex, 254);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 0xFF, 7, 8, 9};
  pc::OutBlock(pc::kDacData, bytes, sizeof bytes);
  const auto& dac = machine.dac();
  EXPECT_EQ(dac[254 * 3 + 0], 1);
  EXPECT_EQ(dac[254 * 3 + 2], 3);
  // 0xFF is stored as 0x3F.
  EXPECT_EQ(dac[255 * 3 + 2], 0x3F);  // the DAC keeps six bits
  EXPECT_EQ(dac[0], 7);               // the index wraps from 255 to 0
  EXPECT_EQ(dac[2], 9);
}

TEST_F(MachineTest, Mode13hClearsTheScreenAndLoadsTheDefaultPalette) {
  // The last byte of the segment is set before the mode change, so the clear must reach the end of
  // the 64 KiB segment.
  pc::SegmentPointer(pc::kVideoSegment)[65535] = 9;
  pc::Out(pc::kDacWriteIndex, 15);
  // Entry 15's first byte is set to 1 first, so reading 63 afterwards shows that the mode set
  // reloaded the palette.
  pc::Out(pc::kDacData, 1);
  pc::SetVideoModeBios(0x13);
  EXPECT_EQ(machine.video_mode(), 0x13);
  EXPECT_EQ(machine.screen()[65535], 0);
  EXPECT_EQ(machine.dac()[15 * 3], 63);  // bright white
  EXPECT_EQ(machine.dac()[4 * 3], 42);   // red
  EXPECT_EQ(machine.dac()[31 * 3 + 1], 63);
}

TEST_F(MachineTest, KeyboardPortHoldsTheLatestScanCode) {
  machine.SetKeyboardLatch(pc::kScanEscPress);
  // The port returns the latch as it stands: the press reads 1 and the release reads 129, which is
  // 1 plus 128.
  EXPECT_EQ(pc::In(pc::kKeyboardData), 1);
  machine.SetKeyboardLatch(pc::kScanEscRelease);
  EXPECT_EQ(pc::In(pc::kKeyboardData), 129);
}

TEST_F(MachineTest, WithoutAChipTheFmStatusReadsFFh) {
  pc::Out(pc::kFmAddress, 0x02);
  pc::Out(pc::kFmData, 0x01);
  // With no chip the status port reads 0xFF, even after a write to register 02.
  EXPECT_EQ(pc::In(pc::kFmAddress), 0xFF);
}

// The classic wait: while in a retrace, then until the next one begins.
int WaitVerticalRetraceCountingReads() {
  // Each loop ends on a read that does not increment. Starting at 1 and the increment between the
  // loops count those two reads, so the result is the exact number of status reads.
  int reads = 1;
  while (pc::In(pc::kInputStatus1) & pc::kRetraceBit) ++reads;
  ++reads;
  while (!(pc::In(pc::kInputStatus1) & pc::kRetraceBit)) ++reads;
  return reads;
}

TEST_F(MachineTest, RetraceWaitEndsAtTheStartOfTheNextRetraceWithoutSpinning) {
  // At most four reads cover a whole wait, so reading the status must move the host clock a whole
  // phase at a time. The clock must end exactly at the retrace start.
  EXPECT_LE(WaitVerticalRetraceCountingReads(), 4);
  EXPECT_EQ(host.retraces(), 1);
  EXPECT_EQ(host.now(), pc::timing::RetraceStart(1));
  // Called again at once, inside that retrace: it waits for the next one.
  EXPECT_LE(WaitVerticalRetraceCountingReads(), 4);
  EXPECT_EQ(host.retraces(), 2);
  EXPECT_EQ(host.now(), pc::timing::RetraceStart(2));
}

TEST_F(MachineTest, ObserverSeesEveryRetraceOnceWithScriptedKeys) {
  std::vector<int64_t> seen;
  std::vector<uint8_t> keys;
  host.KeyAtRetrace(3, pc::kScanEscPress);
  // The key scripted for retrace 3 is already in the latch when the observer sees retrace 3, and
  // it stays there at retrace 4.
  host.SetRetraceObserver([&](int64_t k, pc::Machine& m) {
    seen.push_back(k);
    keys.push_back(m.keyboard_latch());
  });
  for (int i = 0; i < 4; ++i) WaitVerticalRetraceCountingReads();
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(keys, (std::vector<uint8_t>{0, 0, 1, 1}));
}

TEST(Timing, VgaFramesAndRetraces) {
  using namespace pc::timing;
  EXPECT_NEAR(kFrameRate, 70.086, 0.001);
  // Retrace 1 starts at clock 17024. For each k, FrameAt changes exactly at the retrace start, and
  // the retrace ends kRetraceClocks later. k = 1000000 checks large clock values.
  EXPECT_EQ(RetraceStart(1), 17024);
  for (int64_t k : {1, 2, 70, 1000000}) {
    EXPECT_EQ(FrameAt(RetraceStart(k)), k);
    EXPECT_EQ(FrameAt(RetraceStart(k) - 1), k - 1);
    EXPECT_TRUE(InRetrace(RetraceStart(k)));
    EXPECT_FALSE(InRetrace(RetraceStart(k) + kRetraceClocks));
    EXPECT_EQ(NextRetraceEdge(RetraceStart(k)), RetraceStart(k) + kRetraceClocks);
  }
}

TEST_F(MachineTest, MemoryBlocksAreWholeSegmentsAndAccounted) {
  std::vector<std::string> trace;
  machine.SetTrace(&trace);
  auto* block = static_cast<uint8_t*>(pc::GetMem(2623));
  // Only 2623 were asked for, yet offset 65535 can be written, because each block spans a whole
  // segment.
  block[65535] = 1;  // any 16-bit offset stays inside the block
  EXPECT_EQ(machine.live_blocks(), 1u);
  pc::FreeMem(block, 2623);
  EXPECT_EQ(machine.live_blocks(), 0u);
  // The trace records the size given to each call.
  EXPECT_EQ(trace, (std::vector<std::string>{"getmem 2623", "freemem 2623"}));
}

void ObtainThreeBlocks() {
  for (int i = 0; i < 3; ++i) pc::GetMem(64000);
}

TEST_F(MachineTest, ARefusedBlockStopsTheProgramWithRunTimeError203) {
  // The third request, index 2 counting from 0, is refused, so only two blocks are obtained.
  machine.RefuseBlock(2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pc::RunProgram(&ObtainThreeBlocks), 203);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 203 (out of memory)\n");
  EXPECT_EQ(machine.blocks_obtained(), 2u);
}

void ReleaseWithTheWrongSize() { pc::FreeMem(pc::GetMem(100), 200); }

TEST_F(MachineTest, ReleasingABlockWithTheWrongSizeIsAnInvalidPointer) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(pc::RunProgram(&ReleaseWithTheWrongSize), 204);
  // The output is captured only to keep the message out of the test log.
  testing::internal::GetCapturedStderr();
}

void HaltWithSeven() { pc::Halt(7); }

TEST_F(MachineTest, RunProgramReturnsTheExitStatus) {
  // Unary + turns the lambda into a function pointer. Returning normally gives 0, and Halt(7)
  // gives 7.
  EXPECT_EQ(pc::RunProgram(+[] {}), 0);
  EXPECT_EQ(pc::RunProgram(&HaltWithSeven), 7);
}

}  // namespace
