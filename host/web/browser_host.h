// The browser host: the program runs in the page's main thread against the audio clock of
// Web Audio. A retrace wait that has to pass time suspends the program (Asyncify) and gives
// the page back to the browser until the retrace is due; every wake-up first renders the
// chip's samples up to a little ahead of the audio clock, running the timer interrupts at
// their exact sample positions, and hands them to the page's audio output.
#pragma once

#include <cstdint>

namespace host::web {

// Runs the program's entry once on a fresh machine, the BIOS clock at the given ticks, and
// returns its exit status. The audio output must have been started (korchid_wait_for_start).
int RunInPage(void (*entry)(), uint32_t bios_ticks);

}  // namespace host::web
