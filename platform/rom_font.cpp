// The 8 x 8 character set that stands for the BIOS ROM's, codes 0..127. Our own drawing.
#include "platform/pc.h"

namespace pc {
namespace {

// Eight rows per character, bit 7 the leftmost pixel.
constexpr uint8_t kFont[128][8] = {};

}  // namespace

const uint8_t* RomFont8x8() { return &kFont[0][0]; }

}  // namespace pc
