// Fuzzes korchid's settings file: reading any text, and writing the remembered keys back.
// Each wrong line gets one warning of one line. A text without a wrong line, with the
// window's size and the fullscreen state written into it, reads back with those two values
// and every other setting as it was, and writing the same values again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const app::ReadResult read = app::ReadSettingsText(text, "korchid.conf");
  for (const std::string& warning : read.warnings)
    if (warning.find('\n') != std::string::npos) std::abort();
  if (!read.warnings.empty()) return 0;  // such a file is never rewritten

  std::string written = app::WithValue(text, "window", "800x600");
  written = app::WithValue(written, "fullscreen", "yes");
  app::Settings expected = read.settings;
  expected.window = {800, 600};
  expected.fullscreen = true;
  const app::ReadResult again = app::ReadSettingsText(written, "korchid.conf");
  if (!again.warnings.empty() || !(again.settings == expected)) std::abort();
  if (app::WithValue(written, "window", "800x600") != written) std::abort();
  if (app::WithValue(written, "fullscreen", "yes") != written) std::abort();
  return 0;
}
