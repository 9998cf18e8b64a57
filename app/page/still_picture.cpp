#include "app/page/still_picture.h"

#include <memory>

#include "host/web/page.h"
#include "host/web/rgba_picture.h"
#include "recording/intro_show.h"

namespace page {

bool ShowStill(int64_t frame, uint32_t seed) {
  recording::RecordingPlan plan;
  plan.last_frame = frame;
  plan.bios_ticks = seed;
  auto rgba = std::make_unique<host::web::RgbaPicture>();
  bool shown = false;
  recording::RecordShow(recording::IntroShow(), plan,
             [&](const recording::Picture& picture) {
               if (picture.loading || picture.number != frame) return;
               host::web::ToRgba(picture.screen, *picture.dac, *rgba);
               korchid_present(rgba->data());
               shown = true;
             },
             {});
  return shown;
}

}  // namespace page
