// korchid's command line: every option a user can also set in the settings file, read the
// way every program reads its own (program/command_line.h): --help, --version, and a mistake
// in one line with status 2.
#pragma once

#include <optional>

#include "app/settings.h"
#include "host/sdl/presenter.h"

namespace app {

struct CommandLine {
  // Each set only when given; these win over the settings file.
  std::optional<bool> fullscreen, mute, verbose;
  std::optional<WindowSize> window;
  std::optional<int> volume;
  std::optional<picture::Look> look;
  host::PresentPath present = host::PresentPath::kAuto;  // hidden: for tests and measuring
};

// Reads the arguments into `line`. Returns nothing when the program is to go on; else the
// status to exit with (after --help or --version, or a mistake, said on stderr).
std::optional<int> ReadCommandLine(int argc, const char* const* argv, CommandLine& line);

// The settings of this run: the file's, with what the command line gave over them.
Settings Overlay(Settings settings, const CommandLine& line);

}  // namespace app
