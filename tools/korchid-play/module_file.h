// Reads a module file and checks it before anything plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoadedModule {
  std::vector<uint8_t> bytes;
  int status = 0;     // 0 loaded and checked, 1 unreadable, 2 refused
  std::string error;  // why not, one line
};

LoadedModule LoadModuleFile(const std::string& path);
