// Is there a GPU to scale the picture? Asked of SDL in a short-lived child process: a
// software OpenGL (llvmpipe and the like), once loaded, would keep tens of megabytes and
// its threads in the program even if it is not used.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

struct GpuProbe {
  bool hardware = false;  // an accelerated renderer that is not a software rasteriser
  std::string name;       // "opengl (llvmpipe (LLVM 15.0.6, 256 bits))", or why there is none
};

// Must run before SDL is initialised in this process.
GpuProbe ProbeGpu();

// For a renderer already made: its name and whether a GPU stands behind it.
GpuProbe DescribeRenderer(SDL_Renderer* renderer);

}  // namespace host
