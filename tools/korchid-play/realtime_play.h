// Plays a module in real time through the sound device until Esc or Ctrl+C, with the
// player's screen on a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns the exit status of the run: 0 after Esc, 128 + the signal after a stop signal,
// 1 without a sound device.
int PlayRealTime(const std::vector<uint8_t>& module, const std::string& title, bool quiet);
