/*
 * Parses the text register stream line by line and calls the caller's handlers: each w line
 * becomes a write call and each s line a generate call, in file order. Parsing and handling are
 * interleaved, so the handlers have already run for every line before the first bad one.
 */
#include "tools/opl2-render/register_stream.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "program/messages.h"

namespace opl2 {
namespace {

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// A hexadecimal byte: one or two hex digits. Longer numbers are out of range.
bool ParseHexByte(const std::string& text, const char* what, uint8_t& out, std::string& message) {
  uint32_t value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      message =
          std::string("bad ") + what + " " + program::Quote(text) + ": expected two hex digits";
      return false;
    }
    // Adding stops once the value passes 0xFF, so a long digit string cannot overflow. For
    // example, "3C" gives 3*16+12 = 60 and "F" gives 15, while "0FF" is refused for its length.
    if (value > 0xFF) break;
    value = value * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::tolower(c) - 'a' + 10);
  }
  if (value > 0xFF || text.size() > 2) {
    message =
        std::string(what) + " " + program::Quote(text) + " out of range 00-FF (two hex digits)";
    return false;
  }
  out = uint8_t(value);
  return true;
}

bool ParseSampleCount(const std::string& text, uint32_t& out, std::string& message) {
  uint64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      message = "bad sample count " + program::Quote(text) + ": expected a decimal number";
      return false;
    }
    // Growth stops past the maximum, so long digit strings cannot overflow. Leading zeros are
    // allowed, and "0" is refused as below 1.
    if (value <= kMaxStreamSamples) value = value * 10 + uint64_t(c - '0');
  }
  if (value < 1 || value > kMaxStreamSamples) {
    message = "sample count " + program::Quote(text) + " out of range 1-" +
              std::to_string(kMaxStreamSamples);
    return false;
  }
  out = uint32_t(value);
  return true;
}

}  // namespace

bool ReadRegisterStream(std::istream& in, const StreamHandlers& handlers, StreamError& error) {
  std::string line;
  // Every line counts toward number, including blank and comment lines, so reported line numbers
  // match the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> words = SplitWords(line);
    // Only a first word starting with # is a comment; a # later in the line makes a wrong word
    // count or a bad number.
    if (words.empty() || words[0][0] == '#') continue;
    // Set before parsing, so any failure on this line carries its number.
    error.line = number;
    if (words[0] == "w" && words.size() == 3) {
      uint8_t reg = 0, value = 0;
      if (!ParseHexByte(words[1], "register", reg, error.message) ||
          !ParseHexByte(words[2], "value", value, error.message))
        return false;
      handlers.write(reg, value);
    } else if (words[0] == "s" && words.size() == 2) {
      uint32_t samples = 0;
      if (!ParseSampleCount(words[1], samples, error.message)) return false;
      handlers.generate(samples);
    } else {
      error.message = "malformed line " + program::Quote(line) + ": expected 'w RR VV' or 's N'";
      return false;
    }
  }
  // A failed read leaves the stream bad; the error is then reported without a line.
  if (in.bad()) {
    error = {0, "read error"};
    return false;
  }
  // Success clears the line number left from the last command.
  error = {};
  return true;
}

}  // namespace opl2
