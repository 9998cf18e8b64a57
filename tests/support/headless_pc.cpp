#include "tests/support/headless_pc.h"

namespace test_support {

HeadlessPc::HeadlessPc(Fm fm) {
  machine.MakeCurrent();
  if (fm == Fm::kOpl2) machine.AttachFm(&chip);
}

// The chip goes before the machine stops rendering it.
HeadlessPc::~HeadlessPc() { machine.AttachFm(nullptr); }

}  // namespace test_support
