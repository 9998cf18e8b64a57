#include "intro/intro.h"

// Indexed by caption number. The frame loop draws entry i rising and entry i − 1 sinking with i in
// 2..25, so entry 0 is never read. The six-blank and seven-blank entries let a cycle begin and end
// on an empty surface.
const std::string_view CaptionLines[kLastCaption + 1] = {
    "",             // unused
    "      ",       // 1: six blanks
    "SysOp:",       // 2
    "Morvex",       // 3
    "Work time:",   // 4
    "23-11h",       // 5
    "+3 GMT",       // 6
    "33600/HST",    // 7
    "HST",          // 8
    "VeG/PolkA",    // 9
    "member",       // 10
    "QMX-TPW-HNV",  // 11
    "distrosite",   // 12
    "Greets to:",   // 13
    "Plinket",      // 14
    "Yambor",       // 15
    "#QUIRT",       // 16
    "TallMoth3",    // 17
    "Zorvath",      // 18
    "FaRRoW",       // 19
    "Bristle Jo",   // 20
    "#TINKER",      // 21
    "-------",      // 22
    "+++++++",      // 23
    "*******",      // 24
    "       ",      // 25: seven blanks
};
