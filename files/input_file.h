// Input files read whole, with a limit on their size: a score, a register stream or a
// module is small, and a device that never ends (/dev/zero) is refused as soon as it has
// given more than the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace files {

struct InputFile {
  std::vector<uint8_t> bytes;
  std::string error;  // "NAME: reason" when it could not be read or is too large
  bool too_large = false;
};

// Reads the file, or the standard input for "-". `what` names it in the message on a file
// that is too large: "score.txt: larger than 4 MB, too large for a score".
InputFile ReadInputFile(const std::string& path, size_t limit_bytes, const std::string& what);

// "4 MB", "64 KB": a limit as messages state it.
std::string SizeInWords(size_t bytes);

}  // namespace files
