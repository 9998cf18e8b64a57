// The PC of most tests: a machine that pc.h's functions act on, driven by the headless host,
// with the OPL2 chip on its FM ports (or nothing there).
#pragma once

#include "host/headless/headless_host.h"
#include "pc/machine.h"
#include "soundcard/bus_device.h"

namespace test_support {

class HeadlessPc {
 public:
  enum class Fm { kOpl2, kNone };

  explicit HeadlessPc(Fm fm = Fm::kOpl2);
  ~HeadlessPc();
  HeadlessPc(const HeadlessPc&) = delete;
  HeadlessPc& operator=(const HeadlessPc&) = delete;

  pc::Machine machine;
  host::HeadlessHost host{machine};
  soundcard::BusDevice chip;
};

}  // namespace test_support
