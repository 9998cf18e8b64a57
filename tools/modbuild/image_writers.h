// Writes the packed module as a raw file and as a C++ source defining ModuleImage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modbuild {

bool WriteBinary(const std::string& path, const std::vector<uint8_t>& bytes);

// The source includes music/module_image.h and defines ModuleImage with these bytes and
// ModuleImageLength with their count.
bool WriteImageSource(const std::string& path, const std::vector<uint8_t>& bytes,
                      const std::string& score_name);

}  // namespace modbuild
