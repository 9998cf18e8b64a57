/*
 * Reads, creates and updates the "key = value" settings file. ReadSettingsText walks the text line
 * by line, applies each known key through the SettingKey table, and collects one warning per wrong
 * line. ReadSettingsFile adds the file checks and marks a result rewritable only when no warning
 * arose. LoadSettings also writes the documented defaults on a first run. RememberWindow reads the
 * file again at exit and edits only the fullscreen and window lines through WithValue before
 * saving with SaveSettingsText.
 */
#include "app/settings_file.h"

#include <cstdlib>
#include <system_error>

#include "files/input_file.h"
#include "files/output_file.h"

namespace app {
namespace {

// A longer value is cut after 40 characters and "..." is added.
constexpr size_t kMostShown = 40;  // characters of a value quoted in a warning
// A UTF-8 byte order mark, which some editors put at the start of a text file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Only spaces, tabs and carriage returns are trimmed, so the lines of a CRLF file read the same as
// LF ones. A line of nothing else trims to empty.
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
    // Control bytes and every byte from 0x7F up, including each byte of a UTF-8 character, are
    // escaped; a tab, for example, shows as \x09.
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

// The text after a byte order mark, if it starts with one.
std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

// The key of a "key = value" line, or empty for a comment, a blank or another line.
std::string_view KeyOfLine(std::string_view line) {
  line = Trim(line);
  // A line is a comment only when # is its first non-blank character; a # after a value stays part
  // of that value.
  if (line.empty() || line.front() == '#') return {};
  const size_t equals = line.find('=');
  return equals == line.npos ? std::string_view{} : Trim(line.substr(0, equals));
}

}  // namespace

ReadResult ReadSettingsText(std::string_view text, const std::string& file_name) {
  text = WithoutByteOrderMark(text);
  ReadResult result;
  const Settings defaults;
  size_t number = 0;
  for (size_t begin = 0; begin < text.size();) {
    // A last line without a newline ends at the text's end.
    const size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = Trim(text.substr(begin, end - begin));
    // Stepping past the end stops the loop, so a final newline does not add an empty line.
    begin = end + 1;
    // Blank and comment lines are counted too, so the warnings' numbers match the file's lines,
    // counted from 1 after any byte order mark.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file_name + ":" + std::to_string(number) + ": ";
    const size_t equals = line.find('=');
    if (equals == line.npos) {
      result.warnings.push_back(where + Shown(line) + " is not a \"key = value\" line; ignored");
      continue;
    }
    const std::string_view name = Trim(line.substr(0, equals));
    // Only the first '=' splits the line, so a value may itself contain '='.
    const std::string_view value = Trim(line.substr(equals + 1));
    // A key given twice ends with its last line's value, the same line WithValue edits.
    const SettingKey* key = FindSettingKey(name);
    if (key == nullptr) {
      result.warnings.push_back(where + "unknown key " + Shown(name) + "; ignored");
    } else if (!key->read(value, result.settings)) {
      // A wrong value puts the key back to its default, even if an earlier line had set it. For
      // example, "volume = 50" followed by "volume = loud" gives 100.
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
  // body is the length of a leading byte order mark (3 bytes) or 0. The scan starts after it so
  // the first line's key is recognised.
  const size_t body = text.size() - WithoutByteOrderMark(text).size();
  // The last line of the key: the one whose value counts.
  size_t found = text.npos, found_end = text.npos;
  for (size_t begin = body; begin < text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    if (KeyOfLine(text.substr(begin, end - begin)) == key) {
      found = begin;
      found_end = end;
    }
    begin = end + 1;
  }
  const std::string line = std::string(key).append(" = ").append(value);
  std::string out(text);
  if (found != text.npos) {
    // The line's '\r' is kept, so a replaced CRLF line stays CRLF.
    const bool carriage_return = found_end > found && text[found_end - 1] == '\r';
    return out.replace(found, found_end - found, line + (carriage_return ? "\r" : ""));
  }
  const size_t first_break = text.find('\n');
  // A new line copies the first line's ending; first_break > 0 keeps the index from going below
  // zero.
  const bool crlf = first_break != text.npos && first_break > 0 && text[first_break - 1] == '\r';
  const std::string line_end = crlf ? "\r\n" : "\n";
  // A line break is added only when the file's last line lacks one, not to an empty file or to one
  // holding only a byte order mark.
  if (out.size() > body && out.back() != '\n') out += line_end;
  return out.append(line).append(line_end);
}

std::filesystem::path SettingsPath() {
  // Only an absolute XDG_CONFIG_HOME counts, as the base directory rules say.
  const char* config = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
  std::filesystem::path base;
  // An XDG_CONFIG_HOME that is empty or relative is ignored in favour of HOME.
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe)
    // Without an absolute HOME the path is empty, and main then neither loads nor remembers.
    if (home == nullptr || home[0] != '/') return {};
    base = std::filesystem::path(home) / ".config";
  }
  return base / "korchid" / "korchid.conf";
}

LoadedSettings ReadSettingsFile(const std::filesystem::path& path) {
  LoadedSettings loaded;
  const std::string name = path.string();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Only a file that does not exist counts as absent. A failed status gives a type other than
  // regular and ends in the warning below.
  if (status.type() == std::filesystem::file_type::not_found) return loaded;
  loaded.found = true;
  // This returns with rewritable still false, so a directory or device in the file's place is
  // never written over.
  if (status.type() != std::filesystem::file_type::regular) {
    loaded.warnings.push_back(name + ": not a regular file; using the defaults");
    return loaded;
  }
  // At most the limit is read: a huge or sparse file is refused by its size alone.
  const files::InputFile input = files::ReadInputFile(name, kMostSettingsBytes, "a settings file");
  if (!input.error.empty()) {
    loaded.warnings.push_back(input.error + "; using the defaults");
    return loaded;
  }
  loaded.text.assign(input.bytes.begin(), input.bytes.end());
  ReadResult read = ReadSettingsText(loaded.text, name);
  loaded.settings = read.settings;
  loaded.warnings = std::move(read.warnings);
  // Any warning, even one about an unknown key, turns rewriting off.
  loaded.rewritable = loaded.warnings.empty();
  return loaded;
}

LoadedSettings LoadSettings(const std::filesystem::path& path) {
  LoadedSettings loaded = ReadSettingsFile(path);
  // A file that exists is never replaced, even when it could not be read.
  if (loaded.found) return loaded;
  loaded.text = DocumentedSettingsText(loaded.settings);
  std::error_code error;
  // A failure to create the folder is reported with the path, and no save is attempted.
  std::filesystem::create_directories(path.parent_path(), error);
  const std::string failed =
      error ? path.string() + ": " + error.message() : SaveSettingsText(path, loaded.text);
  if (!failed.empty()) {
    loaded.warnings.push_back("cannot write the settings file " + failed);
  } else {
    // After this write the new text counts as the file, so the same run may update it at exit.
    loaded.found = loaded.rewritable = true;
  }
  return loaded;
}

std::string SaveSettingsText(const std::filesystem::path& path, const std::string& text) {
  files::OutputFile file;
  if (std::string error = file.Open(path.string()); !error.empty()) return error;
  if (std::string error = file.Write(text.data(), text.size()); !error.empty()) return error;
  return file.Commit();
}

std::string RememberWindow(const std::filesystem::path& path, const RememberedWindow& remembered) {
  const LoadedSettings now = ReadSettingsFile(path);
  // A missing or wrong file is not an error here, so exit stays silent.
  if (!now.found || !now.rewritable) return {};
  std::string text = now.text;
  // The values are compared with the file as it is now, not as it was at start. Lines edited
  // during the run are kept unless they differ from what the run remembers.
  if (now.settings.fullscreen != remembered.fullscreen)
    text = WithValue(text, "fullscreen", remembered.fullscreen ? "yes" : "no");
  if (remembered.size && *remembered.size != now.settings.window)
    text = WithValue(text, "window", WindowSizeText(*remembered.size));
  // Nothing is written when the file already says both values.
  return text == now.text ? std::string() : SaveSettingsText(path, text);
}

}  // namespace app
