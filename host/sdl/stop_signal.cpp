/*
 * Keeps the last of SIGINT, SIGTERM or SIGHUP received in a sig_atomic_t; CatchStopSignals
 * installs the handler, and StopSignal lets the host poll it.
 */
#include "host/sdl/stop_signal.h"

#include <csignal>

namespace host {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void OnStopSignal(int signal) { g_stop_signal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

int StopSignal() { return g_stop_signal; }

}  // namespace host
