// What the mains of mdcd and mdcdm share: reading the command line, and the tail that starts
// the server, has SIGINT and SIGTERM stop it (SIGPIPE is ignored: a peer that goes away is seen
// by its send) and runs it until it stops. Main thread.
#pragma once

#include <cstdio>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace mdc {

// Exit statuses of the servers' command lines.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the server could not start
inline constexpr int kExitUsage = 2;   // an unknown option or a bad value

// A command line's options, each read into its place; an option given twice counts as the last.
void PrepareCommandLine(CLI::App& app);
// A HOST:PORT option (the port may be left out: `defaultPort`), read into `host` and `port`.
CLI::Option* AddHostPortOption(CLI::App& app, const std::string& name, int defaultPort,
                               std::string* host, int* port, const std::string& description);

// The --market-tz option: the zone of the market's calendar (an IANA name, or "local"), read
// into `zone`.
CLI::Option* AddMarketZoneOption(CLI::App& app, std::string* zone);
// Makes the zone chosen by --market-tz (else $VELTRIX_MARKET_TZ, else America/New_York) the
// process's zone; false, with the usage complaint told, for a zone that does not exist.
bool ApplyMarketZone(const CLI::App& app, const std::string& option);

// What a parse of the command line came to.
enum class CommandLine {
  Run,   // go on with the options read
  Done,  // --help printed the options on standard output: exit with kExitOk
  Bad,   // a usage error, told on standard error as "PROGRAM: what is wrong": exit with kExitUsage
};
CommandLine ParseCommandLine(CLI::App& app, int argc, char** argv);
// Tells a usage error found after the parse as ParseCommandLine tells its own.
void ComplainOfUsage(const CLI::App& app, const std::string& what);

// From now on SIGINT and SIGTERM call `stop(server)` (which must be safe in a signal handler,
// as the servers' Stop is); null puts the default handling back.
void StopOnSignals(void (*stop)(void*), void* server);

// Starts `server` and runs it until a signal stops it. The exit status: kExitFailed (with the
// reason on standard error) when it cannot start, else kExitOk.
template <typename TServer>
int StartAndRun(const char* program, TServer& server) {
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return kExitFailed;
  }
  StopOnSignals([](void* s) { static_cast<TServer*>(s)->Stop(); }, &server);
  server.Run();
  StopOnSignals(nullptr, nullptr);
  return kExitOk;
}

}  // namespace mdc
