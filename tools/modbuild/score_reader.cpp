/*
 * Turns score text into a Score one line at a time. Each line is split into tokens. A line whose
 * first word starts with a digit is an event of the track opened by the latest track line, and any
 * other line is sent by its first word to the handler that fills the matching part of the Score.
 * Every handler checks counts, ranges and duplicates as it reads and throws ScoreError with the
 * line number at the first problem, which ends the whole read. Notes are checked against the
 * limits read so far, so a limit line only governs events written after it.
 */
#include "tools/modbuild/score_reader.h"

#include <cctype>
#include <charconv>
#include <map>
#include <sstream>
#include <tuple>

#include "program/messages.h"

namespace modbuild {
namespace {

// The quoted flag lets the parsers refuse quoted numbers and keywords and require quoted names; a
// quoted token keeps only the text between the quotes, which may be empty.
struct Token {
  std::string text;
  bool quoted = false;
};

using Tokens = std::vector<Token>;

// Splits one line into words and "quoted strings". A '#' that begins a word starts
// a comment; inside a word it is the sharp of a note name (C#4).
Tokens SplitLine(const std::string& line, int line_number) {
  Tokens tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // This test runs only between words, so '#' ends the line only where a word would begin; the
    // word loop below takes a '#' as an ordinary character.
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // There is no escape: the string ends at the next double quote, and a missing one refuses the
    // line. A '#' inside the quotes stays as text.
    if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw ScoreError(line_number, "unterminated string");
      tokens.push_back({line.substr(i + 1, end - i - 1), true});
      i = end + 1;
      continue;
    }
    size_t end = i;
    // A double quote also ends a word, so abc"def" gives the word abc and then the quoted token
    // def.
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
           line[end] != '"') {
      ++end;
    }
    tokens.push_back({line.substr(i, end - i), false});
    i = end;
  }
  return tokens;
}

// Accepts only unquoted text that from_chars reads to its very end as a decimal int, so a plus
// sign, spaces or trailing letters are reported as not a decimal number. A value that reads but
// lies outside low..high, or overflows int, is reported as out of range instead, e.g. "300"
// against 0..255.
int ParseDecimal(const Token& token, int low, int high, const char* what, int line) {
  int value = 0;
  const char* first = token.text.data();
  const char* last = first + token.text.size();
  auto [end, error] = std::from_chars(first, last, value);
  const bool digits = end == last && !token.quoted && !token.text.empty();
  // The range test comes first so that an overflowing digit string gets the range message rather
  // than the not-a-number one.
  if (digits && (error == std::errc::result_out_of_range || value < low || value > high)) {
    throw ScoreError(line, std::string(what) + " " + program::Shorten(token.text) + " is outside " +
                               std::to_string(low) + ".." + std::to_string(high));
  }
  if (!digits || error != std::errc()) {
    throw ScoreError(
        line, std::string(what) + " " + program::Quote(token.text) + " is not a decimal number");
  }
  return value;
}

// Exactly two unquoted hex digits in either case, e.g. "7F" gives 127; a single digit is refused.
uint8_t ParseHexByte(const Token& token, const char* what, int line) {
  unsigned value = 0;
  const char* first = token.text.data();
  const char* last = first + token.text.size();
  auto [end, error] = std::from_chars(first, last, value, 16);
  if (token.quoted || token.text.size() != 2 || error != std::errc() || end != last) {
    throw ScoreError(
        line, std::string(what) + " " + program::Quote(token.text) + " is not two hex digits");
  }
  return static_cast<uint8_t>(value);
}

// "N" or "N-M", both within low..high.
std::pair<int, int> ParseRange(const Token& token, int low, int high, const char* what, int line) {
  // The split is at the first dash, and each half must lie within low..high on its own, so "3-5"
  // gives {3, 5} and a single number N gives {N, N}.
  size_t dash = token.text.find('-');
  if (dash == std::string::npos) {
    int value = ParseDecimal(token, low, high, what, line);
    return {value, value};
  }
  int first = ParseDecimal({token.text.substr(0, dash)}, low, high, what, line);
  int last = ParseDecimal({token.text.substr(dash + 1)}, low, high, what, line);
  // Equal ends are allowed, so "4-4" is a one-item range.
  if (last < first)
    throw ScoreError(line, std::string(what) + " range " + token.text + " runs backwards");
  return {first, last};
}

// The count includes the keyword token, so a line with one argument expects 2.
void ExpectCount(const Tokens& tokens, size_t count, const char* usage, int line) {
  if (tokens.size() != count) throw ScoreError(line, std::string("expected: ") + usage);
}

// Two characters per note, with note n at index 2*(n-1): C- is note 1, F# is note 7 and B- is note
// 12.
constexpr const char* NoteNames = "C-C#D-D#E-F-F#G-G#A-A#B-";

// "C-4", "F#3" or "---" (no note). Returns {note, octave}.
std::pair<uint8_t, uint8_t> ParseNote(const Token& token, int line) {
  const std::string& t = token.text;
  if (t == "---") return {0, 0};
  // Only three-character names ending in a digit are looked up; that digit is the octave. For
  // example, "F#3" gives {7, 3}, and octaves 8 and 9 are refused.
  if (t.size() == 3 && t[2] >= '0' && t[2] <= '9') {
    for (int note = 1; note <= 12; ++note) {
      if (t[0] == NoteNames[2 * (note - 1)] && t[1] == NoteNames[2 * (note - 1) + 1]) {
        int octave = t[2] - '0';
        if (octave > 7) throw ScoreError(line, "octave of " + t + " is above 7");
        return {static_cast<uint8_t>(note), static_cast<uint8_t>(octave)};
      }
    }
  }
  throw ScoreError(line, program::Quote(t) + " is not a note (write C-4, F#3 or ---)");
}

// Holds the Score under construction and the index of the track that events go to. Each ReadScore
// call uses a new Reader, so a thrown error leaves no partly filled Score in use.
class Reader {
 public:
  Score Read(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    // getline splits on newlines only, and SplitLine skips a trailing carriage return as
    // whitespace. Lines that are empty after comment removal are skipped and leave the current
    // track open.
    while (std::getline(in, line)) {
      ++line_number;
      Tokens tokens = SplitLine(line, line_number);
      if (!tokens.empty()) ReadLine(tokens, line_number);
    }
    return std::move(score_);
  }

 private:
  void ReadLine(const Tokens& tokens, int line) {
    const std::string& word = tokens[0].text;
    // A first word starting with a digit is an event row, so events need no keyword; a quoted word
    // never counts as a row.
    if (!tokens[0].quoted && !word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
      ReadEvent(tokens, line);
      return;
    }
    using Handler = void (Reader::*)(const Tokens&, int);
    // The map is built on the first call; each keyword maps to a member function, which is then
    // called on this Reader.
    static const std::map<std::string, Handler> handlers = {
        {"song-name", &Reader::ReadSongName},
        {"author", &Reader::ReadAuthor},
        {"instrument-name-fill", &Reader::ReadNameFill},
        {"instrument", &Reader::ReadInstrument},
        {"song-length", &Reader::ReadSongLength},
        {"orders", &Reader::ReadOrders},
        {"format-id", &Reader::ReadFormatId},
        {"format-version", &Reader::ReadFormatVersion},
        {"pattern", &Reader::ReadPattern},
        {"track", &Reader::ReadTrack},
        {"limit", &Reader::ReadLimit},
    };
    auto handler = handlers.find(word);
    if (tokens[0].quoted || handler == handlers.end()) {
      throw ScoreError(line, "unknown line starting with " + program::Quote(word));
    }
    // Every keyword line other than track closes the open track. Events must therefore follow
    // their track line, with only blank or comment lines in between.
    if (handler->first != "track") currentTrack_ = -1;
    (this->*handler->second)(tokens, line);
  }

  // Needs exactly one quoted argument of at most max_length characters, counted as bytes of the
  // text between the quotes.
  static std::string ReadName(const Tokens& tokens, size_t max_length, const char* usage,
                              int line) {
    ExpectCount(tokens, 2, usage, line);
    if (!tokens[1].quoted) throw ScoreError(line, "the name must be in double quotes");
    if (tokens[1].text.size() > max_length) {
      throw ScoreError(line, "name longer than " + std::to_string(max_length) + " characters");
    }
    return tokens[1].text;
  }

  void ReadSongName(const Tokens& tokens, int line) {
    score_.song_name = ReadName(tokens, 24, "song-name \"TEXT\"", line);
  }

  void ReadAuthor(const Tokens& tokens, int line) {
    score_.author = ReadName(tokens, 24, "author \"TEXT\"", line);
  }

  void ReadNameFill(const Tokens& tokens, int line) {
    ExpectCount(tokens, 2, "instrument-name-fill HH", line);
    score_.instrument_name_fill = ParseHexByte(tokens[1], "fill byte", line);
  }

  // A range such as "3-5" gives slots 3, 4 and 5 the same name and register bytes. Numbers are
  // 1-based: number n is stored in instruments[n-1].
  void ReadInstrument(const Tokens& tokens, int line) {
    ExpectCount(tokens, 3 + kRegisterBytes,
                "instrument N[-M] \"NAME\" followed by 11 hex register bytes", line);
    auto [first, last] = ParseRange(tokens[1], 1, kInstrumentCount, "instrument number", line);
    if (!tokens[2].quoted) throw ScoreError(line, "the instrument name must be in double quotes");
    if (tokens[2].text.size() > 23)
      throw ScoreError(line, "instrument name longer than 23 characters");
    Instrument instrument;
    instrument.line = line;
    instrument.name = tokens[2].text;
    for (int i = 0; i < kRegisterBytes; ++i) {
      instrument.registers[i] = ParseHexByte(tokens[3 + i], "register byte", line);
    }
    for (int number = first; number <= last; ++number) {
      Instrument& slot = score_.instruments[number - 1];
      // line is 0 only for a slot never defined, so a second definition of any number in the range
      // is refused, naming the first line.
      if (slot.line != 0) {
        throw ScoreError(line, "instrument " + std::to_string(number) +
                                   " already defined on line " + std::to_string(slot.line));
      }
      slot = instrument;
    }
  }

  // A later song-length line replaces the value and line of an earlier one; the length must lie
  // within 1..kOrderSlots.
  void ReadSongLength(const Tokens& tokens, int line) {
    ExpectCount(tokens, 2, "song-length N", line);
    score_.song_length =
        static_cast<uint8_t>(ParseDecimal(tokens[1], 1, kOrderSlots, "song length", line));
    score_.song_length_line = line;
  }

  // Entries are pattern numbers; "V*N" repeats V N times. Unlisted entries are 0.
  void ReadOrders(const Tokens& tokens, int line) {
    if (tokens.size() < 2) throw ScoreError(line, "expected: orders P P P ... (V*N repeats V)");
    // Each orders line appends to the entries already read, e.g. "orders 0 1*3 2" adds 0, 1, 1, 1,
    // 2.
    for (size_t i = 1; i < tokens.size(); ++i) {
      const std::string& t = tokens[i].text;
      size_t star = t.find('*');
      int value = 0, count = 1;
      if (star == std::string::npos) {
        value = ParseDecimal(tokens[i], 0, 255, "order entry", line);
      } else {
        value = ParseDecimal({t.substr(0, star)}, 0, 255, "order entry", line);
        // One repeat count is at most kOrderSlots, but the total is only checked after the whole
        // line has been appended.
        count = ParseDecimal({t.substr(star + 1)}, 1, kOrderSlots, "repeat count", line);
      }
      score_.orders.insert(score_.orders.end(), count, static_cast<uint8_t>(value));
    }
    // The limit applies to the total over all orders lines; orders_line keeps the last line that
    // added entries.
    if (score_.orders.size() > kOrderSlots) throw ScoreError(line, "more than 128 order entries");
    score_.orders_line = line;
  }

  // A later format-id line replaces the earlier bytes rather than adding to them.
  void ReadFormatId(const Tokens& tokens, int line) {
    ExpectCount(tokens, 1 + kFormatIdBytes, "format-id followed by 9 hex bytes", line);
    score_.format_id.clear();
    for (size_t i = 1; i < tokens.size(); ++i) {
      score_.format_id.push_back(ParseHexByte(tokens[i], "identification byte", line));
    }
  }

  void ReadFormatVersion(const Tokens& tokens, int line) {
    ExpectCount(tokens, 2, "format-version HH", line);
    score_.format_version = ParseHexByte(tokens[1], "version byte", line);
  }

  // Patterns must come in numeric order from 0, so a pattern's number is always its index in
  // patterns, and the 0..255 range allows at most 256. Each track number is only range-checked
  // here; whether that track is written is not checked here.
  void ReadPattern(const Tokens& tokens, int line) {
    ExpectCount(tokens, 2 + kChannelCount,
                "pattern N followed by 9 track numbers (channel 0 first)", line);
    int number = ParseDecimal(tokens[1], 0, 255, "pattern number", line);
    if (number != static_cast<int>(score_.patterns.size())) {
      throw ScoreError(line, "patterns must be numbered 0, 1, 2... in order; expected pattern " +
                                 std::to_string(score_.patterns.size()));
    }
    Pattern pattern;
    pattern.line = line;
    for (int c = 0; c < kChannelCount; ++c) {
      pattern.tracks[c] = static_cast<uint16_t>(
          ParseDecimal(tokens[2 + c], 0, kHighestTrackNumber, "track number", line));
    }
    score_.patterns.push_back(pattern);
  }

  void ReadTrack(const Tokens& tokens, int line) {
    ExpectCount(tokens, 2, "track N", line);
    int number = ParseDecimal(tokens[1], 0, kHighestTrackNumber, "track number", line);
    // Track numbers must be unique; the search is linear over the tracks read so far.
    for (const Track& track : score_.tracks) {
      if (track.number == number) {
        throw ScoreError(line, "track " + std::to_string(number) + " already written on line " +
                                   std::to_string(track.line));
      }
    }
    score_.tracks.push_back({line, static_cast<uint16_t>(number), {}});
    // Later events reach this track by its index, which stays valid as more tracks are appended to
    // the vector.
    currentTrack_ = static_cast<int>(score_.tracks.size()) - 1;
  }

  void ReadLimit(const Tokens& tokens, int line) {
    // Each limit kind replaces its earlier setting, so the last limit line of a kind governs the
    // events after it.
    if (tokens.size() < 3) throw ScoreError(line, "expected: limit notes|octaves|instruments ...");
    Limits& limits = score_.limits;
    const std::string& what = tokens[1].text;
    if (what == "notes") {
      // A notes limit starts from an empty mask, so only the names listed on this line are
      // allowed.
      limits.note_mask = 0;
      for (size_t i = 2; i < tokens.size(); ++i) {
        auto [note, octave] =
            ParseNote({tokens[i].text + (tokens[i].text.size() == 1 ? "-0" : "0")}, line);
        if (note == 0)
          throw ScoreError(line, program::Quote(tokens[i].text) + " is not a note name");
        limits.note_mask |= static_cast<uint16_t>(1u << note);
      }
      limits.notes_line = line;
    } else if (what == "octaves") {
      ExpectCount(tokens, 3, "limit octaves LOW-HIGH", line);
      auto [low, high] = ParseRange(tokens[2], 0, 7, "octave", line);
      limits.lowest_octave = static_cast<uint8_t>(low);
      limits.highest_octave = static_cast<uint8_t>(high);
      limits.octaves_line = line;
    } else if (what == "instruments") {
      ExpectCount(tokens, 3, "limit instruments LOW-HIGH", line);
      auto [low, high] = ParseRange(tokens[2], 1, kInstrumentCount, "instrument", line);
      limits.lowest_instrument = static_cast<uint8_t>(low);
      limits.highest_instrument = static_cast<uint8_t>(high);
      limits.instruments_line = line;
    } else {
      throw ScoreError(
          line, "unknown limit " + program::Quote(what) + " (notes, octaves or instruments)");
    }
  }

  // ROW NOTE INSTRUMENT [COMMAND PARAMETER], e.g. "12 A-3 9" or "00 --- -- 7 2".
  void ReadEvent(const Tokens& tokens, int line) {
    // currentTrack_ is -1 before any track line and after any other keyword line.
    if (currentTrack_ < 0) throw ScoreError(line, "event outside a track (write 'track N' first)");
    if (tokens.size() != 3 && tokens.size() != 5) {
      throw ScoreError(line, "expected: ROW NOTE INSTRUMENT [COMMAND PARAMETER], e.g. '08 A-3 9'");
    }
    Event event;
    event.line = line;
    event.row = static_cast<uint8_t>(ParseDecimal(tokens[0], 0, kRowsPerTrack - 1, "row", line));
    std::tie(event.note, event.octave) = ParseNote(tokens[1], line);
    // "--" means no instrument and leaves it 0; any other text must be a number in
    // 1..kInstrumentCount.
    if (tokens[2].text != "--") {
      event.instrument =
          static_cast<uint8_t>(ParseDecimal(tokens[2], 1, kInstrumentCount, "instrument", line));
    }
    // Command and parameter come together or not at all; without them both stay 0.
    if (tokens.size() == 5) {
      event.command = static_cast<uint8_t>(ParseDecimal(tokens[3], 0, 15, "command", line));
      event.parameter = static_cast<uint8_t>(ParseDecimal(tokens[4], 0, 127, "parameter", line));
    }
    // This runs before the row-order check, so when both would fail the limit fault is the one
    // reported.
    CheckLimits(event, tokens[1].text, line);
    Track& track = score_.tracks[currentTrack_];
    // Rows must rise strictly within a track, so row 8 after row 8 is refused. This keeps each
    // track's events sorted and free of duplicates as they are read.
    if (!track.events.empty() && event.row <= track.events.back().row) {
      throw ScoreError(line, "row " + std::to_string(event.row) + " does not come after row " +
                                 std::to_string(track.events.back().row) + " of this track");
    }
    track.events.push_back(event);
  }

  // Uses the limits read so far. With no limit lines, the defaults allow every note 1..12, octaves
  // 0..7 and instruments 1..kInstrumentCount.
  void CheckLimits(const Event& event, const std::string& note_text, int line) const {
    const Limits& limits = score_.limits;
    if (event.note != 0) {
      // A note without an instrument is refused, but an instrument without a note passes.
      if (event.instrument == 0) {
        throw ScoreError(line, "note " + note_text + " has no instrument, so it would never sound");
      }
      if ((limits.note_mask & (1u << event.note)) == 0) {
        throw ScoreError(line, "note " + note_text + " is outside the notes allowed on line " +
                                   std::to_string(limits.notes_line));
      }
      if (event.octave < limits.lowest_octave || event.octave > limits.highest_octave) {
        throw ScoreError(line, "note " + note_text + " is outside the octaves allowed on line " +
                                   std::to_string(limits.octaves_line));
      }
    }
    // The instrument range applies whether or not the event has a note.
    if (event.instrument != 0 && (event.instrument < limits.lowest_instrument ||
                                  event.instrument > limits.highest_instrument)) {
      throw ScoreError(line, "instrument " + std::to_string(event.instrument) +
                                 " is outside the instruments allowed on line " +
                                 std::to_string(limits.instruments_line));
    }
  }

  Score score_;
  // Index into score_.tracks for incoming events, or -1 when no track is open.
  int currentTrack_ = -1;
};

}  // namespace

// A new Reader for each call, so no track or partial score carries over between texts.
Score ReadScore(const std::string& text) { return Reader().Read(text); }

}  // namespace modbuild
