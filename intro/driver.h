// The program: start-up, the frame loop until Esc, shutdown. Exit status 0 when it returns;
// a memory block that cannot be had stops it with status 203 on the way.
#pragma once

void RunIntro();
