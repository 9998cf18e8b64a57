// The intro's music: the packed module, generated at build time from
// music/score/korchid.score by tools/modbuild.
#pragma once

#include <cstdint>

extern const uint8_t ModuleImage[];
constexpr uint16_t ModuleImageLength = 2623;
