// The programs' command lines, read with CLI11 the same way everywhere: --help and
// --version, no option given twice, and every mistake said in one line that names the
// option, the value and what is allowed, with exit status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace program {

enum ExitStatus : int {
  kDone = 0,
  kFailed = 1,        // the work could not be done: a file, a device, a helper program
  kBadUsage = 2,      // the command line or an input is wrong; nothing has been written
  kSignalBase = 128,  // 128 + N: stopped by signal N
};

// An application with the program's name, what it does, and what it says at the end of
// --help (the exit statuses, say).
std::unique_ptr<CLI::App> MakeCommandLine(const std::string& program, const std::string& about,
                                          const std::string& footer);

// Reads the arguments. Returns nothing when the program is to go on; else the status to
// exit with: 0 after --help or --version (printed on stdout), 2 after a mistake (said on
// stderr). The app's own callback may throw CLI::ValidationError(text) for a mistake that
// concerns several options together.
std::optional<int> ReadCommandLine(CLI::App& app, int argc, const char* const* argv);

// Checks for option values, with messages such as
//   --frames: "ten" is not a whole number from 1 to 100000000
// A whole number in decimal digits, without sign, within [low, high].
CLI::Validator WholeNumber(int64_t low, int64_t high, const std::string& what = "a whole number");
// A number in decimal notation (digits, an optional point and digits) within [low, high].
CLI::Validator DecimalNumber(double low, double high, const std::string& what = "a number");
// A file name: not empty.
CLI::Validator FileName(const std::string& what = "a file name");

}  // namespace program
