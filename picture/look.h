// How the picture looks: sharp pixels, or the scanlines and shadow mask of a VGA monitor.
#pragma once

namespace picture {

enum class Look { kSharp, kCrt };

}  // namespace picture
