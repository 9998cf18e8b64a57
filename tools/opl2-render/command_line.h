// opl2-render's command line.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

struct RenderCommand {
  std::string stream_path, out_path;
  bool quiet = false;
};

// Every option of the program and what it means; reading the command line fills `command`.
std::unique_ptr<CLI::App> RenderCommandLine(RenderCommand& command);
