// The options of the commands that talk to the market-data servers (feed, autoscan): which
// server, which account and where its password is. Main thread only.
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}
struct CFeedConfig;

// The server and user stay the configuration's own unless given.
struct CCliServerOptions {
  std::optional<std::string> server;
  std::optional<std::string> user;
  std::string passwordFile;
};

// Declares --server HOST:PORT, --user U and --password-file F on `command`.
void AddServerOptions(CLI::App& command, CCliServerOptions* options);

// A console run's feed configuration with the server options applied. The password comes from
// the first line of the password file, never from the command line where others can see it;
// empty (and a line on standard error naming `command`) when that file cannot be read.
std::optional<CFeedConfig> ConsoleFeedConfig(const char* command, const CCliServerOptions& options);

// Whether the tick and history server of `config` takes a connection, tried once over TCP so
// that a console run says at once that no server is there rather than waiting for data. The
// reason it does not ("Connection refused", or why the name does not resolve), with the address
// tried in `address`; empty when it takes one, or when a proxy stands between.
std::optional<std::string> ServerConnectFailure(const CFeedConfig& config, std::string* address);

// The line a console command prints for a server that took no connection.
inline constexpr const char* kServerConnectFailedFormat =
    "veltrix-cli %s: cannot connect to %s: %s\n";
