// korchid's icon: the K of the intro's title, in the intro's own letter shape, gold on the
// dark relief of the show.
#pragma once

#include <cstdint>
#include <vector>

namespace app {

// size x size ARGB pixels, transparent outside a rounded square (size from 16 up).
std::vector<uint32_t> DrawIcon(int size);

}  // namespace app
