// The chip behind its ports: register writes reach it after the bus time they take.
#include <gtest/gtest.h>

#include <vector>

#include "soundcard/bus_device.h"

namespace {

// The classic write: register, 6 status reads, value, 22 status reads.
void ClassicWrite(soundcard::BusDevice& fm, uint8_t reg, uint8_t value) {
  fm.WriteAddress(reg);
  for (int i = 0; i < 6; ++i) fm.ReadStatus();
  fm.WriteData(value);
  for (int i = 0; i < 22; ++i) fm.ReadStatus();
}

TEST(BusDevice, EachClassicWriteLandsInItsOwnSample) {
  soundcard::BusDevice fm;
  ClassicWrite(fm, 0xA0, 1);
  ClassicWrite(fm, 0xA0, 2);
  std::vector<int> seen;
  int16_t sample;
  for (int i = 0; i < 3; ++i) {
    fm.Generate(&sample, 1);
    seen.push_back(fm.chip().Register(0xA0));
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(BusDevice, KeyOffThenKeyOnRestartsADecayingNote) {
  soundcard::BusDevice fm;
  // Channel 0, carrier slot 3: instant attack, a slow decay that never reaches sustain.
  ClassicWrite(fm, 0x23, 0x01);
  ClassicWrite(fm, 0x63, 0xF4);
  ClassicWrite(fm, 0x83, 0xF4);
  ClassicWrite(fm, 0xA0, 0x41);
  ClassicWrite(fm, 0xB0, 0x32);
  std::vector<int16_t> out(20000);
  fm.Generate(out.data(), out.size());
  const int decayed = fm.chip().EnvelopeLevel(3);
  ASSERT_GT(decayed, 40);
  ClassicWrite(fm, 0xB0, 0x12);  // key off
  ClassicWrite(fm, 0xB0, 0x32);  // key on again
  fm.Generate(out.data(), 8);
  EXPECT_EQ(fm.chip().EnvelopeLevel(3), 0);  // the attack started over
}

TEST(BusDevice, ABurstLongerThanTheQueueKeepsItsOrder) {
  soundcard::BusDevice fm;
  constexpr int kWrites = 3000;  // more than the queue holds: the oldest act early
  for (int i = 0; i < kWrites; ++i) ClassicWrite(fm, 0xA0, uint8_t(i));
  int16_t sample;
  fm.Generate(&sample, 1);
  int previous = fm.chip().Register(0xA0);
  for (int i = 0; i < 1500; ++i) {
    fm.Generate(&sample, 1);
    const int now = fm.chip().Register(0xA0);
    EXPECT_LE((now - previous + 256) % 256, 2) << "sample " << i;  // forwards, one write at a time
    previous = now;
  }
  EXPECT_EQ(fm.chip().Register(0xA0), (kWrites - 1) % 256);
}

TEST(BusDevice, StatusReadsNeedNoWaitingForTheTimers) {
  soundcard::BusDevice fm;
  fm.WriteAddress(0x02);
  fm.WriteData(0x01);
  EXPECT_EQ(fm.ReadStatus() & 0x40, 0);  // a present chip: timer 1 not running
}

}  // namespace
