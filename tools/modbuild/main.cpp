// korchid-modbuild: turns the text score of the intro's music into the packed
// module, as a raw file and as a C++ source for the program.
//
//   korchid-modbuild SCORE [--expect-bytes N] [--bin FILE] [--cpp FILE] [--tracks]
//
// Exit status: 0 done, 1 a file error, 2 a mistake on the command line or a refused score
// (a line that breaks the format, or a module of the wrong length).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/command_line.h"
#include "tools/modbuild/command_line.h"
#include "tools/modbuild/image_writers.h"
#include "tools/modbuild/module_packer.h"
#include "tools/modbuild/score_reader.h"

namespace {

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
  modbuild::BuildOptions options;
  const auto app = modbuild::BuildCommandLine(options);
  if (const auto exit = host::ReadCommandLine(*app, argc, argv)) return *exit;

  std::ifstream in(options.scorePath);
  if (!in) {
    std::cerr << options.scorePath << ": cannot read the score\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  modbuild::PackedModule module;
  try {
    module = modbuild::PackModule(modbuild::ReadScore(text.str()));
  } catch (const modbuild::ScoreError& error) {
    std::cerr << options.scorePath;
    if (error.line > 0) std::cerr << ":" << error.line;
    std::cerr << ": error: " << error.what() << "\n";
    return 2;
  }

  if (options.listTracks) ListTracks(module);
  const int64_t size = static_cast<int64_t>(module.bytes.size());
  std::printf("%s: module of %lld bytes", options.scorePath.c_str(), (long long)size);
  if (options.expectedBytes > 0) {
    int64_t difference = size - options.expectedBytes;
    if (difference == 0) {
      std::printf(", exactly the %lld it must have\n", (long long)options.expectedBytes);
    } else {
      std::printf("\n");
      std::cerr << options.scorePath << ": error: the module must have " << options.expectedBytes
                << " bytes; "
                << "the score yields " << (difference > 0 ? difference : -difference)
                << (difference > 0 ? " too many" : " too few") << "\n";
      return 2;
    }
  } else {
    std::printf("\n");
  }

  if (!options.binPath.empty() && !modbuild::WriteBinary(options.binPath, module.bytes)) {
    std::cerr << options.binPath << ": cannot write\n";
    return 1;
  }
  if (!options.cppPath.empty() &&
      !modbuild::WriteImageSource(options.cppPath, module.bytes, FileName(options.scorePath))) {
    std::cerr << options.cppPath << ": cannot write\n";
    return 1;
  }
  return 0;
}
