#include "app/page/still_picture.h"

#include <memory>

#include "host/web/page.h"
#include "host/web/rgba_picture.h"

namespace page {

bool ShowStill(const ShowProgram& program, int64_t frame, uint32_t seed) {
  RecordingPlan plan;
  plan.last_frame = frame;
  plan.bios_ticks = seed;
  auto rgba = std::make_unique<RgbaPicture>();
  bool shown = false;
  RecordShow(program, plan,
             [&](const Picture& picture) {
               if (picture.loading || picture.number != frame) return;
               ToRgba(picture.screen, *picture.dac, *rgba);
               korchid_present(rgba->data());
               shown = true;
             },
             {});
  return shown;
}

}  // namespace page
