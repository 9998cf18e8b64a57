/*
 * Reads a module of at most 65535 bytes and runs CheckModule on it. The result carries the bytes,
 * a status that distinguishes an unreadable file from a refused one, and a one-line reason.
 */
#include "tools/korchid-play/module_file.h"

#include "files/input_file.h"
#include "music/module_check.h"

namespace {

// The player takes the module's length in 16 bits.
constexpr size_t kLargestModule = 65535;

}  // namespace

LoadedModule LoadModuleFile(const std::string& path) {
  LoadedModule result;
  files::InputFile input = files::ReadInputFile(path, kLargestModule, "a module");
  if (!input.error.empty()) {
    // An oversized file counts as refused, status 2; other read errors are status 1.
    result.status = input.too_large ? 2 : 1;
    result.error = input.error;
    return result;
  }
  result.bytes = std::move(input.bytes);
  const ModuleVerdict verdict = CheckModule(result.bytes.data(), result.bytes.size());
  if (!verdict.ok) {
    result.status = 2;
    // For example, "song.mod: refused at offset 40: " followed by the limit the check broke.
    result.error =
        path + ": refused at offset " + std::to_string(verdict.offset) + ": " + verdict.limit;
  }
  return result;
}
