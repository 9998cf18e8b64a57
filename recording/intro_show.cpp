/*
 * Hands the recorder the intro's entry, frame counter and drawing memory.
 */
#include "recording/intro_show.h"

#include "intro/intro.h"
#include "intro/intro_state.h"

namespace recording {

ShowProgram IntroShow() {
  ShowProgram intro;
  intro.entry = &RunIntro;
  intro.frames_drawn = &PulseCounter;
  intro.height_field = &HeightField;
  intro.back_buffer = &BackBuffer;
  // The atlas goes as its first byte plus its full size, so the recorder copies every dimension.
  intro.glyph_atlas = &GlyphAtlas[0][0][0];
  intro.glyph_atlas_bytes = sizeof GlyphAtlas;
  return intro;
}

}  // namespace recording
