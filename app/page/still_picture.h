// A still of the show for tests and for sharing a moment: the program runs on the virtual
// clock, silently and at full speed, through the capture's own recorder, so the canvas
// shows exactly the picture that korchid-capture --png F --seed N writes.
#pragma once

#include <cstdint>

namespace page {

// Draws frame F of the show into the canvas. Returns false when the show ended before it.
bool ShowStill(int64_t frame, uint32_t seed);

}  // namespace page
