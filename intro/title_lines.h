// The three lines pressed into the surface at start-up; the title and the subtitle are also
// painted over every frame.
#pragma once

#include <string_view>

constexpr std::string_view kTitleLine = "K-ORCHID";
constexpr std::string_view kSubtitleLine = "THE BOARD";
// The board's number: area code in brackets, then seven digits. 555 numbers are the ones
// kept free for fiction.
constexpr std::string_view kTelephoneLine = "[555]5550123";
static_assert(kTelephoneLine.size() == 12);
