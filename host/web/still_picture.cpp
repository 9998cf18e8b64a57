/*
 * Shows a still: it records the show with the seed as the BIOS ticks up to the asked frame, and it
 * draws that frame's picture as RGBA.
 */
#include "host/web/still_picture.h"

#include <algorithm>
#include <memory>

#include "host/web/page.h"
#include "host/web/rgba_picture.h"
#include "host/web/shown_picture.h"

namespace host::web {

bool ShowStill(const ShowProgram& program, int64_t frame, uint32_t seed) {
  RecordingPlan plan;
  plan.last_frame = frame;
  plan.bios_ticks = seed;
  // Kept: the page draws from it, and may draw it again.
  static auto rgba = std::make_unique<RgbaPicture>();
  bool shown = false;
  RecordShow(program, plan,
             [&](const Picture& picture) {
               // Loading pictures and other frames are skipped, so the call returns false if the
               // recording never yields this frame after loading.
               if (picture.loading || picture.number != frame) return;
               ToRgba(picture.screen, *picture.dac, *rgba);
               korchid_present(rgba->data(), int32_t(frame));
               ShownPicture& kept = LastShownPicture();  // for a screenshot
               std::copy_n(picture.screen, kPictureBytes, kept.screen.begin());
               kept.dac = *picture.dac;
               kept.valid = true;
               shown = true;
             },
             {});
  return shown;
}

}  // namespace host::web
