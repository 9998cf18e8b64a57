/*
 * Declares opl2-render's two required file arguments and its flags on a CLI11 app. Parsing fills
 * the paths and quiet setting into the caller's RenderCommand.
 */
#include "tools/opl2-render/command_line.h"

#include "files/output_file.h"
#include "program/command_line.h"

namespace {

constexpr const char* kAbout =
    "Renders a register stream through the FM chip to raw signed 16-bit little-endian mono\n"
    "samples at the chip's rate, 3,579,545 / 72 Hz.";

constexpr const char* kFooter =
    "Exit status: 0 done, 1 a file could not be read or written, 2 a mistake on the command\n"
    "line or in the stream (its file and line are named), 128+N stopped by signal N.";

}  // namespace

std::unique_ptr<CLI::App> RenderCommandLine(RenderCommand& command) {
  auto app = program::MakeCommandLine("opl2-render", kAbout, kFooter);
  app->add_option("STREAM", command.stream_path, "the register stream, a text file")
      ->required()
      ->type_name("")
      ->check(program::FileName("the stream's file name"));
  // OUT may be - for standard output.
  app->add_option("OUT", command.out_path, "the file for the samples; - for standard output")
      ->required()
      ->type_name("")
      ->check(program::FileName("a file name for the samples, or - for standard output"));
  // The force flag acts as soon as it is parsed, switching on a process-wide setting in files
  // rather than setting a RenderCommand field.
  app->add_flag_callback(
      "-f,--force", [] { files::ReplaceReadOnlyFiles(true); }, files::kForceHelp);
  // Bound to command.quiet, which main passes to its progress display.
  app->add_flag("-q,--quiet", command.quiet, "show no progress");
  return app;
}
