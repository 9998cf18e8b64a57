// An FM device that records every port access and makes no sound.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/korchid-play/headless_player.h"

struct RegisterWrite {
  uint8_t reg, value;
  bool operator==(const RegisterWrite&) const = default;
};

class RecordingChip final : public play::SilentChip {
 public:
  enum class Access : uint8_t { kAddress, kData, kStatus };
  struct PortAccess {
    Access access;
    uint8_t value;
    bool operator==(const PortAccess&) const = default;
  };

  explicit RecordingChip(uint8_t status = 0x00) : status_(status) {}

  void WriteAddress(uint8_t reg) override { accesses_.push_back({Access::kAddress, reg}); }
  void WriteData(uint8_t value) override { accesses_.push_back({Access::kData, value}); }
  uint8_t ReadStatus() override {
    accesses_.push_back({Access::kStatus, status_});
    return status_;
  }

  const std::vector<PortAccess>& accesses() const { return accesses_; }
  void Clear() { accesses_.clear(); }

  // The register writes among the accesses: an address, status reads, then the value. The
  // presence test's address and value, with no read between them, are left out.
  std::vector<RegisterWrite> Writes() const {
    std::vector<RegisterWrite> writes;
    int reads = -1;
    uint8_t reg = 0;
    for (const PortAccess& a : accesses_) {
      if (a.access == Access::kAddress) {
        reg = a.value;
        reads = 0;
      } else if (a.access == Access::kStatus) {
        if (reads >= 0) ++reads;
      } else {
        if (reads > 0) writes.push_back({reg, a.value});
        reads = -1;
      }
    }
    return writes;
  }

 private:
  uint8_t status_;
  std::vector<PortAccess> accesses_;
};
