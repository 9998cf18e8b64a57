// --log: every register write of the player, tick by tick.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

// Plays the module from StartMusic through `ticks` timer interrupts and writes one line per
// FM register write, "T RR VV", and per byte written to timer port 40h, "T pit VV". T is 0
// inside StartMusic and n inside the n-th interrupt after it; hex is two lowercase digits.
// The presence test's two port writes and the status reads are not in the log.
void WriteRegisterLog(const std::vector<uint8_t>& module, int64_t ticks, std::ostream& out);
