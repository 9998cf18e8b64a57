/*
 * Switches stdin to no-echo, non-canonical reads that never wait, hides the cursor for a redrawn
 * screen, and puts both back through Restore, from the destructor and from the crash handler. Stop
 * signals only record their number, which NextKey turns into kStop and StopSignal reports. Crash
 * signals restore the terminal, then re-raise with the default action so the process still dies of
 * them. g_keys_raw and g_cursor_hidden tell Restore what to undo, so a second call does nothing.
 */
#include "tools/korchid-play/terminal_session.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr unsigned char kEscape = 0x1B;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// What the signal handlers need: set before they are installed, read only after.
termios g_saved{};
// sig_atomic_t because the signal handlers read and write them.
volatile std::sig_atomic_t g_keys_raw = 0;
volatile std::sig_atomic_t g_cursor_hidden = 0;
volatile std::sig_atomic_t g_stop_signal = 0;

// Async-signal-safe: only tcsetattr and write.
void Restore() {
  // g_saved holds the settings to put back only when the raw switch succeeded.
  if (g_keys_raw) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  if (g_cursor_hidden) (void)!write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
  g_keys_raw = 0;
  g_cursor_hidden = 0;
}

void OnStopSignal(int signal) { g_stop_signal = signal; }

void OnCrashSignal(int signal) {
  Restore();
  // The default action goes back before the raise, so the signal is not caught again and ends the
  // process with its own status.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

TerminalSession::TerminalSession(bool screen) {
  for (const int s : kStopSignals) std::signal(s, &OnStopSignal);
  for (const int s : kCrashSignals) std::signal(s, &OnCrashSignal);
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved) == 0) {
    termios raw = g_saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);  // ISIG stays: Ctrl+C is SIGINT
    // With both at 0, read returns 0 bytes at once when no key waits, so the retrace loop never
    // blocks.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    g_keys_raw = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  if (screen) {
    Write(kHideCursor);
    g_cursor_hidden = 1;
  }
}

TerminalSession::~TerminalSession() {
  Restore();
  // Crash handlers go back to the default because nothing is left to restore.
  for (const int s : kCrashSignals) std::signal(s, SIG_DFL);
}

TerminalSession::Key TerminalSession::NextKey() {
  if (g_stop_signal) return Key::kStop;
  if (!g_keys_raw) return Key::kNone;
  unsigned char byte = 0;
  // Reads every waiting byte until one maps to a key; other bytes are skipped.
  while (read(STDIN_FILENO, &byte, 1) == 1) {
    switch (byte) {
      case kEscape: {
        // A lone Esc stops; the arrows and function keys send Esc and more at once.
        bool sequence = false;
        unsigned char rest[16];
        while (read(STDIN_FILENO, rest, sizeof rest) > 0) sequence = true;
        if (!sequence) return Key::kStop;
        break;
      }
      case ' ':
        return Key::kPause;
      case '+':
      case '=':
        return Key::kVolumeUp;
      case '-':
        return Key::kVolumeDown;
      case 'm':
      case 'M':
        return Key::kMute;
      default:
        break;
    }
  }
  return Key::kNone;
}

int TerminalSession::StopSignal() { return g_stop_signal; }

void TerminalSession::Write(const std::string& text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, left);
    // Interrupted writes are retried; any other failure or a zero write drops the rest of the
    // text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    left -= size_t(n);
  }
}
