#include "program/version.h"

namespace program {

// KORCHID_VERSION comes from the project's version in CMakeLists.txt.
const char* Version() { return KORCHID_VERSION; }

}  // namespace program
