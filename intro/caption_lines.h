// The lines that rise out of the surface one after another, indices 1..25. Entries 1 and
// 25 are blank spacers: 1 sinks under the first caption of a cycle, 25 rises while the last
// one sinks, so each cycle starts on a clean surface.
#pragma once

#include <string_view>

constexpr int kFirstCaption = 2;
constexpr int kLastCaption = 25;

// Entry 0 is unused.
extern const std::string_view CaptionLines[kLastCaption + 1];
