// Stopping the music while timer interrupts keep coming: an interrupt injected at every
// step of StopMusic (each service call and each port write) must never run the player on
// released memory, and none may run while interrupts are disabled. Under AddressSanitizer
// a tick on a released block is also reported as a use after free.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/module_image.h"
#include "music/player.h"
#include "tests/support/headless_pc.h"

namespace {

TEST(ShutdownUnderFault, NoTickRunsOnReleasedMemoryWhateverStepItArrivesAt) {
  test_support::HeadlessPc rig;
  pc::Machine& machine = rig.machine;
  ClearPlayerGlobals();

  StartMusic(ModuleImage, ModuleImageLength);
  rig.host.AdvanceSamples(49716 * 3);  // notes are sounding
  ASSERT_GT(machine.program_timer_interrupts(), 100);

  std::vector<std::string> events;
  bool disabled = false;
  bool released = false;
  int64_t ticks_while_disabled = 0;
  int64_t ticks_after_release = 0;
  int injections = 0;
  const auto inject = [&] {
    const int64_t before = machine.program_timer_interrupts();
    ++injections;
    machine.InjectTimerInterrupt();
    const int64_t ran = machine.program_timer_interrupts() - before;
    if (disabled) ticks_while_disabled += ran;
    if (released) ticks_after_release += ran;
  };
  machine.SetEventHook([&](const std::string& event) {
    events.push_back(event);
    if (event == "cli") disabled = true;
    if (event == "sti") disabled = false;
    if (event.rfind("freemem", 0) == 0) released = true;
    inject();
  });
  machine.SetPortWriteObserver([&](uint16_t, uint8_t) { inject(); });

  StopMusic();
  events.push_back("stopped");
  machine.SetPortWriteObserver(nullptr);
  machine.SetEventHook(nullptr);

  EXPECT_GT(injections, 500);  // the chip reset alone writes 256 registers
  EXPECT_EQ(ticks_while_disabled, 0);
  EXPECT_EQ(ticks_after_release, 0);
  EXPECT_FALSE(machine.program_timer_handler_installed());
  EXPECT_EQ(machine.timer_divisor(), 0xFFFFu);
  EXPECT_EQ(machine.live_blocks(), 0u);
  // The order that makes it safe: the handler goes before the chip reset and the release.
  const std::vector<std::string> expected = {
      "cli",          "setvec 08 bios", "sti", "freemem " + std::to_string(ModuleImageLength),
      "freemem 1314", "stopped"};
  EXPECT_EQ(events, expected);
}

}  // namespace
