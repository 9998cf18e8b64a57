#include "program/messages.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace program {
namespace {

constexpr size_t kLongestLine = 300;
constexpr size_t kNoLimit = std::string_view::npos;
constexpr std::string_view kCut = "...";

char g_program_name[64] = "korchid";

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// Escapes the bytes that a terminal would not show as themselves. A text longer than `most`
// characters is cut at a whole character and ends with "...".
std::string Escape(std::string_view text, size_t most) {
  std::string shown;
  size_t fits = 0;  // the length up to which the text still fits with the "..." after it
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (Printable(c)) {
      shown.push_back(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
      shown.append(escaped);
    }
    if (shown.size() > most) {
      shown.resize(fits);
      return shown.append(kCut);
    }
    if (shown.size() + kCut.size() <= most) fits = shown.size();
  }
  return shown;
}

// The text with characters of its middle replaced by "..." so that it has `most`
// characters; the end keeps two thirds. An escape (\xNN) is never cut in two.
std::string ElideMiddle(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  const size_t keep = most > kCut.size() ? most - kCut.size() : 0;
  size_t head = keep / 3;
  size_t tail_start = text.size() - (keep - head);
  const auto inside_escape = [&](size_t at) {
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
      if (text.compare(at - back, 2, "\\x") == 0) return at - back;
    }
    return at;
  };
  head = inside_escape(head);
  const size_t escape_start = inside_escape(tail_start);
  if (escape_start != tail_start) tail_start = escape_start + 4;
  return text.substr(0, head) + std::string(kCut) + text.substr(tail_start);
}

}  // namespace

void SetProgramName(std::string_view name) {
  const size_t length = std::min(name.size(), sizeof g_program_name - 1);
  name.copy(g_program_name, length);
  g_program_name[length] = '\0';
}

const char* ProgramName() { return g_program_name; }

void Complain(std::string_view message) {
  std::string line = g_program_name;
  line.append(": ");
  // The message's own quoted values are already escaped; escaping again keeps a raw byte
  // that slipped through from reaching the terminal.
  line.append(ElideMiddle(Escape(message, kNoLimit), kLongestLine - line.size()));
  line.push_back('\n');
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

std::string Quote(std::string_view value, size_t most) {
  std::string quoted(1, '"');
  quoted.append(Escape(value, most));
  quoted.push_back('"');
  return quoted;
}

std::string Shorten(std::string_view text, size_t most) { return Escape(text, most); }

std::string ShortenPath(std::string_view path, size_t most) {
  return ElideMiddle(Escape(path, kNoLimit), most);
}

std::string SystemError(int error_number) { return std::generic_category().message(error_number); }

}  // namespace program
