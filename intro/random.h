// The pseudo-random generator behind the goal colours: a 32-bit linear congruential
// generator whose high bits pick the number.
#pragma once

#include <cstdint>

extern uint32_t RandomSeed;

// Seeds the generator from the time of day.
void Randomize();
// A uniformly distributed integer 0..range-1 (range 1..65,535).
uint16_t Random(uint16_t range);
