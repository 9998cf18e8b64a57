// The project's version, one for every program: project(... VERSION) in CMakeLists.txt.
#pragma once

namespace program {

const char* Version();  // "1.0.0"

}  // namespace program
