/*
 * Declares the server, user and password-file options and turns them into a console feed
 * configuration. It also probes the tick server once over TCP before a command waits for data.
 * ConsoleFeedConfig overrides only what was given and takes the password from the first line of
 * its file. ServerConnectFailure splits HOST:PORT out of the configuration, resolves it and tries
 * each address in turn through TryConnect. TryConnect closes each socket right after its probe, so
 * nothing stays open.
 */
#include "cli/serveroptions.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fileio.h"
#include "cli/cliprogram.h"
#include "feed/feedconfig.h"
#include "mdc/mdcapi.h"

void AddServerOptions(CLI::App& command, CCliServerOptions* options) {
  AddValueOption(command, "--server", "HOST:PORT",
                 "The tick and history server (default 127.0.0.1:27500)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   options->server = value;
                   return std::nullopt;
                 });
  AddValueOption(command, "--user", "U", "The account's user name",
                 [options](const std::string& value) -> std::optional<std::string> {
                   options->user = value;
                   return std::nullopt;
                 });
  // Bound straight to the string; an empty passwordFile means none was given.
  command
      .add_option("--password-file", options->passwordFile,
                  "Reads the password from the first line of F, never from the command line")
      ->type_name("F");
}

std::optional<CFeedConfig> ConsoleFeedConfig(const char* command,
                                             const CCliServerOptions& options) {
  CFeedConfig config;
  config.startDataManager = false;  // a console run leaves no data manager behind
  if (options.server) config.serverHost = *options.server;
  if (options.user) config.account.mdcUser = *options.user;
  // The password is the text before the first CR or LF: "pw\r\nrest" gives "pw", and a file
  // without a line end gives all of it.
  if (!options.passwordFile.empty()) {
    const std::optional<std::string> text = ReadWholeFile(options.passwordFile);
    if (!text) {
      std::fprintf(stderr, "veltrix-cli %s: cannot read %s\n", command,
                   options.passwordFile.c_str());
      return std::nullopt;
    }
    config.account.mdcPassword = text->substr(0, text->find_first_of("\r\n"));
  }
  return config;
}

namespace {

// How long the connection may take before the server counts as answering (a slow network is
// not a missing server; the feed then reports what happens itself).
constexpr int kConnectWaitMs = 5000;

// The port of the server when the host names none: the library's, as its environment sets it.
std::string DefaultServerPort() {
  // An empty variable counts as unset.
  const char* value = std::getenv("MDCAPI_SERVER_PORT");
  if (value != nullptr && *value != '\0') return value;
  return std::to_string(MDCAPI_DEFAULT_SERVER_PORT);
}

// Connects to one address; 0 when it took the connection or did not answer in time, else the
// error number.
int TryConnect(const addrinfo& a) {
  // Non-blocking, so connect returns at once and the wait below is bounded by kConnectWaitMs.
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return errno;
  int error = 0;
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    error = errno;
    // A poll that times out leaves error at 0, so a slow server is not reported. Only when the
    // socket became writable does SO_ERROR give the connect's outcome, such as ECONNREFUSED.
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, kConnectWaitMs);
      error = 0;
      if (ready > 0) {
        socklen_t length = sizeof(error);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
  }
  close(fd);
  return error;
}

}  // namespace

std::optional<std::string> ServerConnectFailure(const CFeedConfig& config, std::string* address) {
  // Behind a proxy the direct address says nothing about reaching the server, so no probe is made.
  if (!config.account.proxyServer.empty()) return std::nullopt;
  std::string host = TickServerHost(config);
  std::string port = DefaultServerPort();
  // A bracketed host keeps its colons: "[::1]:27500" gives host "::1" and port "27500", and a
  // bracket with nothing after it keeps the default port.
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close != std::string::npos) {
      if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
      host = host.substr(1, close - 1);
    }
  } else if (const size_t colon = host.find(':');
             colon != std::string::npos && host.rfind(':') == colon) {
    // Reached only when the host holds exactly one colon, so a bare IPv6 address such as "::1"
    // stays whole with the default port.
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  *address = host + ":" + port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int failed = getaddrinfo(host.c_str(), port.c_str(), &hints, &found)) {
    return std::string(gai_strerror(failed));
  }
  int error = 0;
  // Stops at the first address that takes the connection; when all fail, the reason reported is
  // the last address's.
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    error = TryConnect(*a);
    if (error == 0) break;
  }
  freeaddrinfo(found);
  if (error == 0) return std::nullopt;
  return std::string(std::strerror(error));
}
