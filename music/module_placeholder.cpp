/*
 * Defines ModuleImage as ModuleImageLength zero-initialised bytes.
 */
#include "music/module_image.h"

const uint8_t ModuleImage[ModuleImageLength] = {};
