// True-colour PNG pictures: the window's large screenshot and the program's icons.
#pragma once

#include <cstdint>
#include <string>

namespace files {

// Writes w x h ARGB pixels (row after row, no gaps) as an 8-bit RGB PNG, or RGBA when alpha
// is true. Returns an empty string on success, else what went wrong.
std::string WriteTrueColourPng(const std::string& path, const uint32_t* argb, int w, int h,
                               bool alpha);

}  // namespace files
