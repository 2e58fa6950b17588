/*
 * Provides command-line helpers for the server programs built on CLI11. They cover repeated
 * options that keep their last value, a HOST:PORT option checked by ParseHostPort, the market
 * time-zone option and its check, parsing that turns errors into a usage complaint, and signal
 * handling that calls a stop function with its server.
 */
#include "mdc/servermain.h"

#include <signal.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <optional>

#include "base/localtime.h"
#include "mdc/net.h"

namespace mdc {

namespace {

// Atomics, so the signal handler reads them without a lock.
std::atomic<void (*)(void*)> g_stop{nullptr};
std::atomic<void*> g_server{nullptr};

void OnSignal(int) {
  void (*stop)(void*) = g_stop.load();
  if (stop) stop(g_server.load());
}

}  // namespace

void PrepareCommandLine(CLI::App& app) {
  // A repeated option keeps its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.get_formatter()->column_width(30);
}

CLI::Option* AddHostPortOption(CLI::App& app, const std::string& name, int defaultPort,
                               std::string* host, int* port, const std::string& description) {
  return app
      .add_option_function<std::string>(
          name,
          [=](const std::string& value) {
            const std::optional<CHostPort> hp = ParseHostPort(value, defaultPort);
            // The exception reaches ParseCommandLine as a CLI::ParseError and becomes a usage
            // complaint.
            if (!hp) throw CLI::ValidationError(name, "bad value " + value);
            *host = hp->host;
            *port = hp->port;
          },
          description)
      ->type_name("HOST:PORT");
}

CLI::Option* AddMarketZoneOption(CLI::App& app, std::string* zone) {
  return app
      .add_option("--market-tz", *zone,
                  std::string("The market's time zone, in which the bar files are read and the "
                              "days are taken: an IANA name, or \"") +
                      kThisComputerZone + "\" for this computer's zone (default $" +
                      kMarketZoneVariable + ", else " + kDefaultMarketZone + ")")
      ->type_name("ZONE");
}

bool ApplyMarketZone(const CLI::App& app, const std::string& option) {
  const std::string zone = ChosenMarketZone(option);
  if (UseMarketTimeZone(zone) == MarketZoneStatus::kOk) return true;
  ComplainOfUsage(app, UnknownZoneText(zone));
  return false;
}

CommandLine ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    app.exit(done);
    return CommandLine::Done;
  } catch (const CLI::ParseError& error) {
    ComplainOfUsage(app, error.what());
    return CommandLine::Bad;
  }
  return CommandLine::Run;
}

void ComplainOfUsage(const CLI::App& app, const std::string& what) {
  const std::string name = app.get_name();
  std::fprintf(stderr, "%s: %s\nRun \"%s --help\" for the options.\n", name.c_str(), what.c_str(),
               name.c_str());
}

void StopOnSignals(void (*stop)(void*), void* server) {
  // The server is stored before the function, so a handler that sees the function also finds its
  // server.
  g_server = server;
  g_stop = stop;
  // A null stop restores the default action; broken pipes are ignored either way.
  signal(SIGINT, stop ? OnSignal : SIG_DFL);
  signal(SIGTERM, stop ? OnSignal : SIG_DFL);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace mdc
