#include "tools/korchid-play/register_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/korchid-play/headless_player.h"

namespace {

// Answers as a present chip and writes a line for each register write. A write through
// OplWrite has status reads between its register number and its value; the presence
// test's pair has none.
class LoggingChip final : public play::SilentChip {
 public:
  LoggingChip(std::ostream& out, const bool& logging, const pc::Machine& machine)
      : out_(out), logging_(logging), machine_(machine) {}

  void WriteAddress(uint8_t reg) override {
    reg_ = reg;
    reads_since_address_ = 0;
  }
  uint8_t ReadStatus() override {
    ++reads_since_address_;
    return 0x00;
  }
  void WriteData(uint8_t value) override {
    if (!logging_ || reads_since_address_ == 0) return;
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%lld %02x %02x\n",
                                static_cast<long long>(machine_.program_timer_interrupts()),
                                unsigned(reg_), unsigned(value));
    out_.write(line, n);
  }

 private:
  std::ostream& out_;
  const bool& logging_;
  const pc::Machine& machine_;
  uint8_t reg_ = 0;
  int reads_since_address_ = 0;
};

}  // namespace

void WriteRegisterLog(const std::vector<uint8_t>& module, int64_t ticks, std::ostream& out) {
  bool logging = true;
  play::HeadlessPlayer player;
  pc::Machine& machine = player.machine();
  LoggingChip chip(out, logging, machine);
  player.AttachChip(&chip);
  machine.SetPortWriteObserver([&](uint16_t port, uint8_t value) {
    if (port != pc::kPitChannel0 || !logging) return;
    char line[48];
    const int n =
        std::snprintf(line, sizeof line, "%lld pit %02x\n",
                      static_cast<long long>(machine.program_timer_interrupts()), unsigned(value));
    out.write(line, n);
  });
  player.Start(module);
  // A thousand interrupts at a time: a failed write (a full disk) ends the log early.
  constexpr int64_t kStep = 1000;
  for (int64_t tick = 0; tick < ticks && out.good(); tick += kStep)
    player.RunUntilInterrupt(std::min(ticks, tick + kStep));
  logging = false;
  player.Stop();
  machine.SetPortWriteObserver(nullptr);
}
