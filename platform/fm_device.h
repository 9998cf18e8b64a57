// The OPL2 chip on ports 388h and 389h: an address latch in front of the emulated chip.
#pragma once

#include "platform/machine.h"
#include "platform/opl2.h"

namespace pc {

class Opl2Device final : public FmDevice {
 public:
  void WriteAddress(uint8_t reg) override { address_ = reg; }
  void WriteData(uint8_t value) override { chip_.Write(address_, value); }
  uint8_t ReadStatus() override { return chip_.ReadStatus(); }
  void Generate(int16_t* out, size_t count) override { chip_.Generate(out, count); }
  opl2::Chip& chip() { return chip_; }

 private:
  opl2::Chip chip_;
  uint8_t address_ = 0;
};

}  // namespace pc
