// korchid-modbuild's command line.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace modbuild {

struct BuildOptions {
  std::string score_path, bin_path, cpp_path;
  int64_t expected_bytes = 0;  // 0: any length
  bool list_tracks = false;
};

// Every option of the program and what it means; reading the command line fills `options`.
std::unique_ptr<CLI::App> BuildCommandLine(BuildOptions& options);

}  // namespace modbuild
