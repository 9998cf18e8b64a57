// Fuzzes the score reader and the module packer behind it. Whatever the text, a score is
// refused with a ScoreError (no other exception, no read outside the text); and a score
// that is accepted becomes a module that the player's own check passes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "music/module_check.h"
#include "tools/modbuild/module_packer.h"
#include "tools/modbuild/score_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  modbuild::PackedModule module;
  try {
    module = modbuild::PackModule(modbuild::ReadScore(text));
  } catch (const modbuild::ScoreError& error) {
    if (error.line < 0 || *error.what() == '\0') std::abort();
    return 0;
  }
  const ModuleVerdict verdict = CheckModule(module.bytes.data(), module.bytes.size());
  if (!verdict.ok) {
    std::fprintf(stderr, "a built module fails the check at byte %zu: %s\n", verdict.offset,
                 verdict.limit.c_str());
    std::abort();
  }
  return 0;
}
