// The intro's music module, generated at build time from the score.
#pragma once

#include <cstdint>

extern const uint8_t ModuleImage[];
constexpr uint16_t ModuleImageLength = 2623;
