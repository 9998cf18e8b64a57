// Reads the text score into a Score, refusing any line that does not fit
// the module format with a ScoreError naming the line.
#pragma once

#include <string>

#include "tools/modbuild/score.h"

namespace modbuild {

Score ReadScore(const std::string& text);

}  // namespace modbuild
