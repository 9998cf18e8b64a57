/*
 * Builds korchid-modbuild's parser, which fills the caller's BuildOptions. It takes a required
 * score path, an optional exact module length, optional raw and C++ outputs, a force flag and a
 * track listing. Each value is checked by the program library's validators.
 */
#include "tools/modbuild/command_line.h"

#include "files/output_file.h"
#include "program/command_line.h"

namespace modbuild {
namespace {

// Bounds --expect-bytes, so a length the player cannot take is refused on the command line.
constexpr int64_t kLargestModule = 65535;  // the player takes the module's length in 16 bits

constexpr const char* kAbout =
    "Turns the text score of the intro's music into the packed module, as a raw file and as\n"
    "a C++ source that defines ModuleImage.";

constexpr const char* kFooter =
    "Exit status: 0 done, 1 a file could not be read or written, 2 a mistake on the command\n"
    "line or a score that is refused (a line that breaks the format, or a module of the\n"
    "wrong length), 128+N stopped by signal N.";

}  // namespace

std::unique_ptr<CLI::App> BuildCommandLine(BuildOptions& o) {
  auto app = program::MakeCommandLine("korchid-modbuild", kAbout, kFooter);
  app->add_option("SCORE", o.score_path, "the score, a text file")
      ->required()
      ->type_name("")
      ->check(program::FileName("the score's file name"));
  app->add_option("--expect-bytes", o.expected_bytes,
                  "refuse the score unless the module has exactly N bytes")
      ->type_name("N")
      ->check(program::WholeNumber(1, kLargestModule, "a module length in bytes"));
  app->add_option("--bin", o.bin_path, "write the module as a raw file")
      ->type_name("FILE")
      ->check(program::FileName("a file name for the module"));
  app->add_option("--cpp", o.cpp_path, "write the module as a C++ source defining ModuleImage")
      ->type_name("FILE")
      ->check(program::FileName("a file name for the C++ source"));
  // Force acts at parse time on file replacement as a whole; it is not kept in the options.
  app->add_flag_callback(
      "-f,--force", [] { files::ReplaceReadOnlyFiles(true); }, files::kForceHelp);
  app->add_flag("--tracks", o.list_tracks, "list each track's events and bytes");
  return app;
}

}  // namespace modbuild
