#include "host/program/version.h"

namespace host {

// KORCHID_VERSION comes from the project's version in CMakeLists.txt.
const char* Version() { return KORCHID_VERSION; }

}  // namespace host
