// korchid-modbuild: turns the text score of the intro's music into the packed
// module, as a raw file and as a C++ source for the program.
//
//   korchid-modbuild SCORE [--expect-bytes N] [--bin FILE] [--cpp FILE] [--tracks]
//
// Exit status: 0 done, 1 usage or file error, 2 the score is refused
// (a line that breaks the format, or a module of the wrong length).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/modbuild/image_writers.h"
#include "tools/modbuild/module_packer.h"
#include "tools/modbuild/score_reader.h"

namespace {

struct Options {
  std::string score_path, bin_path, cpp_path;
  long expected_bytes = -1;
  bool list_tracks = false;
};

int Usage() {
  std::cerr
      << "usage: korchid-modbuild SCORE [--expect-bytes N] [--bin FILE] [--cpp FILE] [--tracks]\n";
  return 1;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--bin" && hasValue) {
      options.bin_path = argv[++i];
    } else if (arg == "--cpp" && hasValue) {
      options.cpp_path = argv[++i];
    } else if (arg == "--expect-bytes" && hasValue) {
      char* end = nullptr;
      options.expected_bytes = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || options.expected_bytes <= 0) return false;
    } else if (arg == "--tracks") {
      options.list_tracks = true;
    } else if (!arg.empty() && arg[0] != '-' && options.score_path.empty()) {
      options.score_path = arg;
    } else {
      return false;
    }
  }
  return !options.score_path.empty();
}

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
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();

  std::ifstream in(options.score_path);
  if (!in) {
    std::cerr << options.score_path << ": cannot read the score\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  modbuild::PackedModule module;
  try {
    module = modbuild::PackModule(modbuild::ReadScore(text.str()));
  } catch (const modbuild::ScoreError& error) {
    std::cerr << options.score_path;
    if (error.line > 0) std::cerr << ":" << error.line;
    std::cerr << ": error: " << error.what() << "\n";
    return 2;
  }

  if (options.list_tracks) ListTracks(module);
  const long size = static_cast<long>(module.bytes.size());
  std::printf("%s: module of %ld bytes", options.score_path.c_str(), size);
  if (options.expected_bytes > 0) {
    long difference = size - options.expected_bytes;
    if (difference == 0) {
      std::printf(", exactly the %ld it must have\n", options.expected_bytes);
    } else {
      std::printf("\n");
      std::cerr << options.score_path << ": error: the module must have " << options.expected_bytes
                << " bytes; "
                << "the score yields " << (difference > 0 ? difference : -difference)
                << (difference > 0 ? " too many" : " too few") << "\n";
      return 2;
    }
  } else {
    std::printf("\n");
  }

  if (!options.bin_path.empty() && !modbuild::WriteBinary(options.bin_path, module.bytes)) {
    std::cerr << options.bin_path << ": cannot write\n";
    return 1;
  }
  if (!options.cpp_path.empty() &&
      !modbuild::WriteImageSource(options.cpp_path, module.bytes, FileName(options.score_path))) {
    std::cerr << options.cpp_path << ": cannot write\n";
    return 1;
  }
  return 0;
}
