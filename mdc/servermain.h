// What the mains of mdcd and mdcdm share: reading a number argument, and the tail that starts
// the server, has SIGINT and SIGTERM stop it (SIGPIPE is ignored: a peer that goes away is seen
// by its send) and runs it until it stops. Main thread.
#pragma once

#include <cstdio>
#include <string>

namespace mdc {

// The whole of `text` as a number in [min, max]; false when it is not one.
bool ParseNumberArgument(const char* text, long min, long max, long* out);

// From now on SIGINT and SIGTERM call `stop(server)` (which must be safe in a signal handler,
// as the servers' Stop is); null puts the default handling back.
void StopOnSignals(void (*stop)(void*), void* server);

// Starts `server` and runs it until a signal stops it. The exit status: 1 (with the reason on
// standard error) when it cannot start, else 0.
template <typename TServer>
int StartAndRun(const char* program, TServer& server) {
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  StopOnSignals([](void* s) { static_cast<TServer*>(s)->Stop(); }, &server);
  server.Run();
  StopOnSignals(nullptr, nullptr);
  return 0;
}

}  // namespace mdc
