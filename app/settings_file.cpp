#include "app/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace app {
namespace {

constexpr size_t kMostBytes = 64 * 1024;  // a settings file is a few hundred bytes
constexpr size_t kMostShown = 40;         // characters of a value quoted in a warning

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == text.npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A value as a warning shows it: quoted, control bytes escaped, long ones cut.
std::string Shown(std::string_view value) {
  std::string out = "\"";
  for (size_t i = 0; i < value.size() && i < kMostShown; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
      out += escaped;
    } else {
      out += char(c);
    }
  }
  if (value.size() > kMostShown) out += "...";
  return out + "\"";
}

std::string SystemMessage(int error) { return std::generic_category().message(error); }

// The key of a "key = value" line, or empty for a comment, a blank or another line.
std::string_view KeyOfLine(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() == '#') return {};
  const size_t equals = line.find('=');
  return equals == line.npos ? std::string_view{} : Trim(line.substr(0, equals));
}

}  // namespace

ReadResult ReadSettingsText(std::string_view text, const std::string& file_name) {
  ReadResult result;
  const Settings defaults;
  size_t number = 0;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = Trim(text.substr(begin, end - begin));
    begin = end + 1;
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file_name + ":" + std::to_string(number) + ": ";
    const size_t equals = line.find('=');
    if (equals == line.npos) {
      result.warnings.push_back(where + Shown(line) + " is not a \"key = value\" line; ignored");
      continue;
    }
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    const SettingKey* key = FindSettingKey(name);
    if (key == nullptr) {
      result.warnings.push_back(where + "unknown key " + Shown(name) + "; ignored");
    } else if (!key->read(value, result.settings)) {
      key->read(key->write(defaults), result.settings);
      result.warnings.push_back(where + std::string(key->name) + " = " + Shown(value) + " is not " +
                                std::string(key->allowed) + "; using the default " +
                                key->write(defaults));
    }
  }
  return result;
}

std::string DocumentedSettingsText(const Settings& settings) {
  std::string text =
      "# korchid's settings: one \"key = value\" a line; a line starting with # is a comment.\n"
      "# Options on the command line win over this file. When korchid ends it writes the\n"
      "# window's size and the fullscreen state here, and leaves every other line as it is.\n";
  for (const SettingKey& key : SettingKeys()) {
    text += "\n# " + std::string(key.about) + "\n# Allowed: " + std::string(key.allowed) + ".\n";
    text += std::string(key.name) + " = " + key.write(settings) + "\n";
  }
  return text;
}

std::string WithValue(std::string_view text, std::string_view key, const std::string& value) {
  std::string out;
  bool replaced = false;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = text.substr(begin, end - begin);
    if (!replaced && KeyOfLine(line) == key) {
      out.append(key).append(" = ").append(value);
      replaced = true;
    } else {
      out.append(line);
    }
    if (end < text.size()) out += '\n';
    begin = end + 1;
  }
  if (!replaced) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out.append(key).append(" = ").append(value).append("\n");
  }
  return out;
}

std::filesystem::path SettingsPath() {
  // Only an absolute XDG_CONFIG_HOME counts, as the base directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
  std::filesystem::path base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    if (home == nullptr || home[0] != '/') return {};
    base = std::filesystem::path(home) / ".config";
  }
  return base / "korchid" / "korchid.conf";
}

LoadedSettings LoadSettings(const std::filesystem::path& path) {
  LoadedSettings loaded;
  const std::string name = path.string();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    loaded.text = DocumentedSettingsText(loaded.settings);
    std::filesystem::create_directories(path.parent_path(), error);
    const std::string failed =
        error ? name + ": " + error.message() : SaveSettingsText(path, loaded.text);
    if (!failed.empty()) {
      loaded.warnings.push_back("cannot write the settings file " + failed);
    } else {
      loaded.rewritable = true;
    }
    return loaded;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    loaded.warnings.push_back(name + ": not a regular file; using the defaults");
    return loaded;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf()) || file.bad()) {
    if (std::filesystem::file_size(path, error) == 0 && !error) return loaded;  // empty file
    loaded.warnings.push_back(name + ": cannot read it (" + SystemMessage(errno) +
                              "); using the defaults");
    return loaded;
  }
  loaded.text = text.str();
  if (loaded.text.size() > kMostBytes) {
    loaded.warnings.push_back(name +
                              ": larger than 64 KiB, not a settings file; using the defaults");
    return loaded;
  }
  ReadResult read = ReadSettingsText(loaded.text, name);
  loaded.settings = read.settings;
  loaded.warnings = std::move(read.warnings);
  loaded.rewritable = loaded.warnings.empty();
  return loaded;
}

std::string SaveSettingsText(const std::filesystem::path& path, const std::string& text) {
  std::error_code error;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, error))
    target = std::filesystem::weakly_canonical(path, error);
  std::string temporary_name = ".";
  temporary_name.append(target.filename().string()).append(".");
  temporary_name.append(std::to_string(getpid())).append(".tmp");
  const std::filesystem::path temporary = target.parent_path() / temporary_name;
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return temporary.string() + ": " + SystemMessage(errno);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const int write_error = done == text.size() ? 0 : errno;
  const bool synced = write_error == 0 && fsync(fd) == 0;
  const int sync_error = synced ? 0 : errno;
  if (close(fd) != 0 || write_error != 0 || !synced) {
    const int reason = write_error != 0 ? write_error : sync_error != 0 ? sync_error : errno;
    std::filesystem::remove(temporary, error);
    return temporary.string() + ": " + SystemMessage(reason);
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::string message = target.string() + ": " + error.message();
    std::filesystem::remove(temporary, error);
    return message;
  }
  return {};
}

}  // namespace app
