// The intro as the recorder runs it: its entry, its count of frames drawn and the memory its
// frames are drawn in. The capture and the page's still pictures record this show.
#pragma once

#include "recording/show_recorder.h"

namespace recording {

ShowProgram IntroShow();

}  // namespace recording
