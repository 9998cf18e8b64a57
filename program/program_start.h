// What every program does first, before it opens a file or says anything.
#pragma once

namespace program {

// Makes sure descriptors 0, 1 and 2 are open: one that was closed is taken by /dev/null,
// opened the wrong way round (the input for writing, the outputs for reading), so that it
// still fails as a closed one would while no file the program opens can take its number and
// get progress lines or messages written into it. Also ignores SIGXFSZ, so that a file
// size limit (ulimit -f) makes a write fail with EFBIG, which the writer reports and cleans
// up after, instead of killing the program with its temporary file left behind.
void StartProgram();

}  // namespace program
