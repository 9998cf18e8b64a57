// Ctrl+C, SIGTERM and SIGHUP end a real-time run the way Esc does: the program shuts down
// cleanly (the music stops, the timer goes back to the BIOS, the window closes), and then
// the process reports the signal in its status, 128 + N, as a shell expects.
#pragma once

namespace host {

// Installs the handlers (in place of SDL's, which would make the signal a plain quit).
void CatchStopSignals();

// The signal that asked the run to stop, or 0.
int StopSignal();

}  // namespace host
