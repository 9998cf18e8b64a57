/*
 * Builds each program's CLI11 application with shared defaults, parses the arguments into an
 * optional exit status, and supplies validators whose messages quote the value and name its
 * allowed range. MakeCommandLine sets the TakeLast policy and forbids flag overrides before
 * ReadCommandLine parses. ReadCommandLine then runs RefuseRepeats and turns any CLI11 error into
 * one line through Reword and Complain. The validators check, and sometimes rewrite, an option's
 * text before CLI11 converts it.
 */
#include "program/command_line.h"

#include <charconv>
#include <cstdio>

#include "program/messages.h"
#include "program/version.h"

namespace program {
namespace {

// Range("a whole number", "1", "100000000") gives "a whole number from 1 to 100000000".
std::string Range(const std::string& what, const std::string& low, const std::string& high) {
  return what + " from " + low + " to " + high;
}

// "12.5" with at most one point and digits on both sides of it; no sign, no exponent.
bool IsDecimalNotation(const std::string& text) {
  // Empty text fails because digits() rejects an empty part, and so do "12." and ".5", whose part
  // after the point is empty.
  const size_t point = text.find('.');
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (point == std::string::npos) return digits(text);
  return digits(std::string_view(text).substr(0, point)) &&
         digits(std::string_view(text).substr(point + 1));
}

std::string Trimmed(double value) {
  char text[32];
  // %g drops trailing zeros and keeps six significant digits: 0.5 gives "0.5", and 100000000 gives
  // "1e+08".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The option a CLI11 message is about: the text before its first ": ", when that names one.
const CLI::Option* OptionOfMessage(CLI::App& app, const std::string& message) {
  // "--frames: ..." gives "--frames"; the no-throw lookup yields null when that text names no
  // option.
  const size_t colon = message.find(": ");
  if (colon == std::string::npos) return nullptr;
  return app.get_option_no_throw(message.substr(0, colon));
}

// CLI11's own wording for the mistakes it finds itself, in the words of the program.
std::string Reword(CLI::App& app, const CLI::ParseError& error) {
  std::string message = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // remaining() holds the arguments the parse left over; only the first is reported. Text longer
    // than one character that starts with '-' counts as an option, so a lone "-" is reported as an
    // argument.
    const std::vector<std::string> extras = app.remaining();
    if (extras.empty()) return message;
    const std::string& first = extras.front();
    return first.size() > 1 && first[0] == '-' ? "unknown option " + Shorten(first)
                                               : "unexpected argument " + Quote(first);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    const size_t override = message.find(" was given a disallowed flag override");
    if (override != std::string::npos) {
      // The name may or may not carry its dashes; one without a leading dash gets "--" put in
      // front.
      const std::string name = message.substr(0, override);  // without its dashes
      return (name.starts_with("-") ? name : "--" + name) + " takes no value";
    }
    // Any other mismatch is reworded only when the message starts with an option's name; it then
    // gives the option's type name.
    if (const CLI::Option* option = OptionOfMessage(app, message)) {
      return option->get_name() + " wants a value: " + option->get_type_name();
    }
  }
  return message;
}

// An option given more than once: the first would be lost without a word.
void RefuseRepeats(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    // Only options that take at most one value, flags among them, are refused; options that take
    // several values may repeat.
    if (option->count() > 1 && option->get_expected_max() <= 1) {
      throw CLI::ValidationError(option->get_name() + " is given " +
                                 std::to_string(option->count()) + " times; give it once");
    }
  }
}

}  // namespace

std::unique_ptr<CLI::App> MakeCommandLine(const std::string& program, const std::string& about,
                                          const std::string& footer) {
  auto app = std::make_unique<CLI::App>(about + "\n", program);
  SetProgramName(program);
  app->set_version_flag("--version", program + " " + Version(), "print the version and exit");
  app->set_help_flag("-h,--help", "print this help and exit");
  app->footer(footer);
  app->get_formatter()->column_width(24);
  // Every option may appear once: RefuseRepeats says so after the parse, for flags too
  // (CLI11 takes a repeated flag silently).
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->option_defaults()->disable_flag_override();  // "--loading=yes" is a mistake
  return app;
}

std::optional<int> ReadCommandLine(CLI::App& app, int argc, const char* const* argv) {
  try {
    // RefuseRepeats throws CLI::ValidationError, a CLI::ParseError, so it ends up in the last
    // handler below, as does a ValidationError from the app's own callback.
    app.parse(argc, argv);
    RefuseRepeats(app);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kDone;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return kDone;
  } catch (const CLI::ParseError& error) {
    Complain(Reword(app, error) + " (see --help)");
    return kBadUsage;
  }
  return std::nullopt;
}

CLI::Validator WholeNumber(int64_t low, int64_t high, const std::string& what) {
  const std::string allowed = Range(what, std::to_string(low), std::to_string(high));
  return CLI::Validator(
      [low, high, allowed](std::string& text) -> std::string {
        int64_t value = 0;
        const char* end = text.data() + text.size();
        // from_chars would accept a leading minus; the digits-only test rejects a sign, spaces and
        // empty text, and a value too large for int64_t fails with a non-zero status.
        const auto [stop, status] = std::from_chars(text.data(), end, value);
        const bool digits_only = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
        if (!digits_only || status != std::errc() || stop != end || value < low || value > high) {
          return Quote(text) + " is not " + allowed;
        }
        text = std::to_string(value);  // CLI11 itself would read 010 as octal
        return {};
      },
      "");
}

CLI::Validator DecimalNumber(double low, double high, const std::string& what) {
  const std::string allowed = Range(what, Trimmed(low), Trimmed(high));
  return CLI::Validator(
      [low, high, allowed](std::string& text) -> std::string {
        double value = 0;
        const char* end = text.data() + text.size();
        // from_chars on a double accepts exponents, "inf" and "nan"; IsDecimalNotation rejects
        // them, so "1e3" fails even though it is within range.
        const auto [stop, status] = std::from_chars(text.data(), end, value);
        if (!IsDecimalNotation(text) || status != std::errc() || stop != end || value < low ||
            value > high) {
          return Quote(text) + " is not " + allowed;
        }
        return {};
      },
      "");
}

CLI::Validator FileName(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        // CLI11 takes an empty string from a validator as success.
        return text.empty() ? "the name is empty; give " + what : std::string();
      },
      "");
}

}  // namespace program
