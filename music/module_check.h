// Checks a module from outside the program before the player gets it. The player trusts
// its module; this check refuses every module for which that trust would be misplaced:
// a field beyond a table of the player, or a read of the player past the module's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ModuleVerdict {
  bool ok = true;
  size_t offset = 0;  // the byte that breaks the limit (the module's length when it ends early)
  std::string limit;  // what is wrong, in words
};

// track_start, when given, receives 576 entries: where the player will find each stored
// track, 0 for the others (what StartMusic computes for a module that passes).
ModuleVerdict CheckModule(const uint8_t* module, size_t size, uint16_t* track_start = nullptr);
