// The effect commands: one row action and one per-tick action per command number.
#pragma once

#include <cstdint>

using ChannelAction = void (*)(uint8_t channel);

// Indexed by command number 0..15; a null entry means no action.
extern const ChannelAction RowEffects[16];
extern const ChannelAction TickEffects[16];

// One step of command 8 towards the channel's portamento target, never past it.
void PortamentoStep(uint8_t channel);
