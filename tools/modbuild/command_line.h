// korchid-modbuild's command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace modbuild {

struct BuildOptions {
  std::string scorePath, binPath, cppPath;
  int64_t expectedBytes = 0;  // 0: any length
  bool listTracks = false;
};

// Every option of the program and what it means; reading the command line fills `options`.
std::unique_ptr<CLI::App> BuildCommandLine(BuildOptions& options);

}  // namespace modbuild
