/*
 * Draws one frame by replaying the show through the recorder up to plan.last_frame and catching
 * the matching picture in the callback. The callback converts it to RGBA, hands it to the page,
 * and stores its screen and palette as the last shown picture for a screenshot.
 */
#include "app/page/still_picture.h"

#include <algorithm>
#include <memory>

#include "host/web/page.h"
#include "host/web/rgba_picture.h"
#include "host/web/shown_picture.h"
#include "recording/intro_show.h"

namespace page {

bool ShowStill(int64_t frame, uint32_t seed) {
  recording::RecordingPlan plan;
  plan.last_frame = frame;
  plan.bios_ticks = seed;
  // Kept: the page draws from it, and may draw it again.
  static auto rgba = std::make_unique<host::web::RgbaPicture>();
  bool shown = false;
  recording::RecordShow(recording::IntroShow(), plan,
                        [&](const recording::Picture& picture) {
                          // Loading pictures and other frames are skipped, so shown stays false
                          // when the run ends before the frame.
                          if (picture.loading || picture.number != frame) return;
                          host::web::ToRgba(picture.screen, *picture.dac, *rgba);
                          korchid_present(rgba->data(), int32_t(frame));
                          host::web::ShownPicture& kept =
                              host::web::LastShownPicture();  // for a screenshot
                          std::copy_n(picture.screen, pc::kScreenBytes, kept.screen.begin());
                          kept.dac = *picture.dac;
                          kept.valid = true;
                          shown = true;
                        },
                        {});
  return shown;
}

}  // namespace page
