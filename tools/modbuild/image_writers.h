// Writes the packed module as a raw file and as a C++ source defining ModuleImage, each
// into its opened output file, which they commit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"

namespace modbuild {

// Each returns an empty string on success, else "FILE: reason".
std::string WriteBinary(files::OutputFile& out, const std::vector<uint8_t>& bytes);

// The source includes music/module_image.h and defines ModuleImage with these bytes and
// ModuleImageLength with their count.
std::string WriteImageSource(files::OutputFile& out, const std::vector<uint8_t>& bytes,
                             const std::string& score_name);

}  // namespace modbuild
