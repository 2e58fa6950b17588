// The command line of mdcdm.
#include <CLI/CLI.hpp>
#include <string>

#include "mdc/mdcapi.h"
#include "mdc/mdcdm.h"
#include "mdc/servermain.h"

namespace mdc {
namespace {

constexpr const char* kSummary =
    "The local data manager: streams quote records for the symbols programs add to it.";

// Fills CMdcdmOptions from the command line, then builds a data manager and runs it until it
// stops. Only the exit code is returned.
int MdcdmMain(int argc, char** argv) {
  CMdcdmOptions options;
  CLI::App app(kSummary, "mdcdm");
  PrepareCommandLine(app);
  AddHostPortOption(app, "--server", MDCAPI_DEFAULT_SERVER_PORT, &options.serverHost,
                    &options.serverPort, "The mdcd to take quotes from (default 127.0.0.1:27500)");
  AddHostPortOption(app, "--listen", MDCAPI_DEFAULT_DM_PORT, &options.listenHost, &options.port,
                    "Where programs connect (default port 27501 on the loopback of each family: "
                    "127.0.0.1 and, where the machine has it, ::1)");
  // Both millisecond options reject values below 10 or above 600000, which is ten minutes.
  app.add_option("--quote-ms", options.quoteMs,
                 "A quote snapshot per symbol this often (default 2000)")
      ->type_name("MS")
      ->check(CLI::Range(10, 600000));
  app.add_option("--retry-ms", options.retryMs,
                 "How long to wait before trying mdcd again (default 1000)")
      ->type_name("MS")
      ->check(CLI::Range(10, 600000));
  std::string marketZone;
  AddMarketZoneOption(app, &marketZone);
  // Done returns success without building the manager, Bad returns the usage exit code, and only
  // Run falls through.
  switch (ParseCommandLine(app, argc, argv)) {
    case CommandLine::Done:
      return kExitOk;
    case CommandLine::Bad:
      return kExitUsage;
    case CommandLine::Run:
      break;
  }
  // The market zone is applied after parsing succeeds and before the manager exists, and a zone
  // that cannot be applied is a usage error.
  if (!ApplyMarketZone(app, marketZone)) return kExitUsage;
  CDataManager manager(options);
  return StartAndRun("mdcdm", manager);
}

}  // namespace
}  // namespace mdc

int main(int argc, char** argv) {
  return mdc::MdcdmMain(argc, argv);
}
