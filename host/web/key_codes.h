// The keys of a PC keyboard as a page sees them (KeyboardEvent.code) and their set-1 make
// codes, as the keyboard puts them on port 60h.
#pragma once

#include <cstdint>
#include <string_view>

namespace host::web {

// 0 for a key the PC keyboard has not.
uint8_t SetOneMakeCode(std::string_view key_code);

}  // namespace host::web
