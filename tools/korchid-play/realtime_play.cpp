#include "tools/korchid-play/realtime_play.h"

#include "host/sdl_host.h"
#include "music/player.h"
#include "pc/pc.h"

namespace {

// The program that runs on the machine takes no arguments: its module waits here.
std::vector<uint8_t> g_module;

void WaitForRetrace() {
  while (pc::In(pc::kInputStatus1) & pc::kRetraceBit) {
  }
  while (!(pc::In(pc::kInputStatus1) & pc::kRetraceBit)) {
  }
}

// Like the intro, without the pictures: the music plays until the Esc press code arrives.
void PlayerProgram() {
  ClearPlayerGlobals();
  StartMusic(g_module.data(), uint16_t(g_module.size()));
  while (pc::In(pc::kKeyboardData) != pc::kScanEscPress) WaitForRetrace();
  StopMusic();
}

}  // namespace

int PlayRealTime(const std::vector<uint8_t>& module) {
  g_module = module;
  host::RealTimeOptions options;
  options.title = "korchid-play";
  options.window = false;
  return host::RunRealTime(&PlayerProgram, options);
}
