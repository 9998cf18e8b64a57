#include "intro/intro.h"

#include "intro/intro_state.h"
#include "pc/pc.h"

uint32_t RandomSeed;

void Randomize() {
  const pc::TimeOfDay now = pc::GetTime();
  RandomSeed = uint32_t(now.hour) << 24 | uint32_t(now.minute) << 16 | uint32_t(now.second) << 8 |
               now.hundredths;
}

uint16_t Random(uint16_t range) {
  // The 2^32 states are cut into range equal buckets and the bucket is the result, so the
  // high bits decide; the few states past the last whole bucket are drawn again, so every
  // result is exactly as likely as every other.
  const uint64_t bucket = (uint64_t{1} << 32) / range;
  uint64_t draw;
  do {
    RandomSeed = RandomSeed * 134775813u + 1u;
    draw = RandomSeed / bucket;
  } while (draw >= range);
  return uint16_t(draw);
}
