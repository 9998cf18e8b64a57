// Placeholder until the player lands.
#include "music/player.h"

void StartMusic(const uint8_t*, uint16_t) {}
void StopMusic() {}
void ClearPlayerGlobals() {}
