#include "intro/intro.h"

#include "intro/intro_state.h"
#include "music/module_image.h"
#include "music/player.h"

void RunIntro() {
  StartIntro();
  RunFrameLoop();
  EndIntro();
}

void StartIntro() {
  // A DOS program starts with all its variables zero; so does every run here.
  ClearIntroGlobals();
  ClearPlayerGlobals();

  BuildGlyphAtlas();
  BuildPathTables();
  SetVideoMode(kGraphicsMode);
  ObtainImages();
  ClearImage(HeightField, 0);
  ClearImage(BackBuffer, 0);
  StartMusic(ModuleImage, ModuleImageLength);
  SetStartPalette();
  ShowLoadingFrame();
  DrawTarget = HeightField;
  BuildWaveTables();
  GenerateHeightField();
  DrawTitleLines();
}

void EndIntro() {
  ReleaseImages();
  StopMusic();
  SetVideoMode(kTextMode);
}
