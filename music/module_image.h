// The intro's music: the packed module, generated at build time from
// music/score/korchid.score by tools/modbuild. Its length is the one that music/CMakeLists.txt
// expects of the score (KORCHID_MODULE_BYTES); the builder refuses a score that yields another.
#pragma once

#include <cstdint>

extern const uint8_t ModuleImage[];
extern const uint16_t ModuleImageLength;
