// korchid-modbuild: turns the text score of the intro's music into the packed
// module, as a raw file and as a C++ source for the program.
//
//   korchid-modbuild SCORE [--expect-bytes N] [--bin FILE] [--cpp FILE] [--tracks]
//
// Exit status: 0 done, 1 a file error, 2 a mistake on the command line or a refused score
// (a line that breaks the format, or a module of the wrong length).
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "files/input_file.h"
#include "files/output_file.h"
#include "program/command_line.h"
#include "program/messages.h"
#include "program/program_start.h"
#include "program/termination.h"
#include "tools/modbuild/command_line.h"
#include "tools/modbuild/image_writers.h"
#include "tools/modbuild/module_packer.h"
#include "tools/modbuild/score_reader.h"

namespace {

constexpr size_t kLargestScore = size_t(4) << 20;

void ListTracks(const modbuild::PackedModule& module) {
  std::printf("track  events  bytes\n");
  for (const modbuild::TrackBytes& track : module.tracks) {
    std::printf("%5u  %6zu  %5zu\n", track.number, track.events, track.bytes);
  }
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  program::StartProgram();
  modbuild::BuildOptions options;
  const auto app = modbuild::BuildCommandLine(options);
  if (const auto exit = program::ReadCommandLine(*app, argc, argv)) return *exit;

  program::ExitCleanlyOnSignals();
  files::RunFiles files;
  files.AddInput("score", options.score_path);
  if (!options.bin_path.empty()) files.AddOutput("--bin", options.bin_path);
  if (!options.cpp_path.empty()) files.AddOutput("--cpp", options.cpp_path);
  if (const std::string clash = files.Clash(); !clash.empty()) {
    program::Complain(clash);
    return program::kBadUsage;
  }
  // Both outputs are opened first, so that a folder that cannot take them is found at once.
  files::OutputFile bin, cpp;
  for (auto [file, path] :
       {std::pair{&bin, &options.bin_path}, std::pair{&cpp, &options.cpp_path}}) {
    if (path->empty()) continue;
    if (std::string error = file->Open(*path); !error.empty()) {
      program::Complain(error);
      return program::kFailed;
    }
  }
  const files::InputFile score = files::ReadInputFile(options.score_path, kLargestScore, "a score");
  if (!score.error.empty()) {
    program::Complain(score.error);
    return score.too_large ? program::kBadUsage : program::kFailed;
  }
  const std::string text(score.bytes.begin(), score.bytes.end());
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    program::Complain(options.score_path + ": the score is empty");
    return program::kBadUsage;
  }

  modbuild::PackedModule module;
  try {
    module = modbuild::PackModule(modbuild::ReadScore(text));
  } catch (const modbuild::ScoreError& error) {
    program::Complain(options.score_path +
                      (error.line > 0 ? ":" + std::to_string(error.line) : "") +
                      ": error: " + error.what());
    return program::kBadUsage;
  }

  if (options.list_tracks) ListTracks(module);
  const int64_t size = static_cast<int64_t>(module.bytes.size());
  std::printf("%s: module of %lld bytes", options.score_path.c_str(), (long long)size);
  if (options.expected_bytes > 0 && size != options.expected_bytes) {
    const int64_t difference = size - options.expected_bytes;
    std::printf("\n");
    program::Complain(options.score_path + ": error: the module must have " +
                      std::to_string(options.expected_bytes) + " bytes; the score yields " +
                      std::to_string(difference > 0 ? difference : -difference) +
                      (difference > 0 ? " too many" : " too few"));
    return program::kBadUsage;
  }
  if (options.expected_bytes > 0) {
    std::printf(", exactly the %lld it must have\n", (long long)options.expected_bytes);
  } else {
    std::printf("\n");
  }
  // What it printed must have arrived (not a closed or full standard output) before any
  // file is written.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    program::Complain("standard output: " + (errno != 0 ? program::SystemError(errno)
                                                        : std::string("cannot be written")));
    return program::kFailed;
  }

  std::string error;
  if (!options.bin_path.empty()) error = modbuild::WriteBinary(bin, module.bytes);
  if (error.empty() && !options.cpp_path.empty()) {
    error = modbuild::WriteImageSource(cpp, module.bytes, FileName(options.score_path));
  }
  if (!error.empty()) {
    program::Complain(error);
    return program::kFailed;
  }
  return program::kDone;
}
