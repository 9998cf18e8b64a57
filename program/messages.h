// What the programs say when something goes wrong: one line on the error stream that starts
// with the program's name, with the values it quotes made safe to show.
#pragma once

#include <string>
#include <string_view>

namespace program {

// The name that starts every line the program says ("korchid-capture").
void SetProgramName(std::string_view name);
const char* ProgramName();

// Says "NAME: message" as one line on stderr: control and non-ASCII bytes escaped as \xNN.
// A line longer than 300 characters loses characters from its middle, never its end, which
// says why.
void Complain(std::string_view message);

// A value taken from the user or from a file, as a message shows it: in double quotes,
// control and non-ASCII bytes as \xNN, and cut after `most` characters with "...".
std::string Quote(std::string_view value, size_t most = 60);

// A line of a file as a message shows it: escaped and cut like Quote, without the quotes.
std::string Shorten(std::string_view text, size_t most = 60);

// A file name as a message shows it, unquoted: escaped like Quote, and past `most`
// characters cut in the middle ("/home/.../file.wav"), so that its start and its file name
// stay and the reason after it is never lost.
std::string ShortenPath(std::string_view path, size_t most = 100);

// The system's text for an errno value ("No space left on device").
std::string SystemError(int error_number);

}  // namespace program
