#include "mdc/servermain.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace mdc {

namespace {

std::atomic<void (*)(void*)> g_stop{nullptr};
std::atomic<void*> g_server{nullptr};

void OnSignal(int) {
  void (*stop)(void*) = g_stop.load();
  if (stop) stop(g_server.load());
}

}  // namespace

bool ParseNumberArgument(const char* text, long min, long max, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

void StopOnSignals(void (*stop)(void*), void* server) {
  g_server = server;
  g_stop = stop;
  signal(SIGINT, stop ? OnSignal : SIG_DFL);
  signal(SIGTERM, stop ? OnSignal : SIG_DFL);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace mdc
