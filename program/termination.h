// The end of a program that a signal stops (INT, TERM, HUP, QUIT): its temporary files are
// removed, the helper programs it started are stopped, it says which signal stopped it and
// exits with status 128 + the signal's number. Everything here may be called at any time;
// the handler sees only what is registered whole.
#pragma once

#include <sys/types.h>

namespace program {

// Installs the handlers; once is enough, again does no harm.
void ExitCleanlyOnSignals();

// A file (or an empty folder) to remove if a signal comes; returns its slot.
int RemoveOnSignal(const char* path);
void ForgetOnSignal(int slot);

// A helper process to stop (and wait for) before the files are removed, so that it cannot
// write a file after its removal.
void StopOnSignal(pid_t child);
void ForgetChildOnSignal(pid_t child);

// Whether a line of progress stands unfinished on the terminal: the handler clears it
// before it speaks.
void NoteOpenTerminalLine(bool open);

}  // namespace program
