// Plays a module in real time through the audio device until Esc or Ctrl+C.
#pragma once

#include <cstdint>
#include <vector>

// Returns the exit status of the run.
int PlayRealTime(const std::vector<uint8_t>& module);
