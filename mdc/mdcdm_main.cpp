// The command line of mdcdm.
#include <cstdio>
#include <string>

#include "mdc/mdcapi.h"
#include "mdc/mdcdm.h"
#include "mdc/net.h"
#include "mdc/servermain.h"

namespace mdc {
namespace {

constexpr const char* kUsage =
    "usage: mdcdm [--server HOST:PORT] [--listen HOST:PORT] [--quote-ms MS] [--retry-ms MS]\n"
    "\n"
    "The local data manager: streams quote records for the symbols programs add to it.\n"
    "  --server HOST:PORT  the mdcd to take quotes from (default 127.0.0.1:27500)\n"
    "  --listen HOST:PORT  where programs connect (default port 27501 on the loopback of each\n"
    "                      family: 127.0.0.1 and, where the machine has it, ::1)\n"
    "  --quote-ms MS       a quote snapshot per symbol this often (default 2000)\n"
    "  --retry-ms MS       how long to wait before trying mdcd again (default 1000)\n";

int MdcdmMain(int argc, char** argv) {
  CMdcdmOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if ((arg == "--server" || arg == "--listen") && hasValue) {
      const int defaultPort =
          arg == "--server" ? MDCAPI_DEFAULT_SERVER_PORT : MDCAPI_DEFAULT_DM_PORT;
      const auto hp = ParseHostPort(argv[++i], defaultPort);
      if (!hp) {
        std::fprintf(stderr, "mdcdm: bad %s value %s\n", arg.c_str(), argv[i]);
        return 2;
      }
      if (arg == "--server") {
        options.serverHost = hp->host;
        options.serverPort = hp->port;
      } else {
        options.listenHost = hp->host;
        options.port = hp->port;
      }
    } else if (arg == "--quote-ms" && hasValue &&
               ParseNumberArgument(argv[i + 1], 10, 600000, &n)) {
      options.quoteMs = int(n);
      ++i;
    } else if (arg == "--retry-ms" && hasValue &&
               ParseNumberArgument(argv[i + 1], 10, 600000, &n)) {
      options.retryMs = int(n);
      ++i;
    } else {
      std::fprintf(stderr, "mdcdm: unknown or incomplete argument %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  CDataManager manager(options);
  return StartAndRun("mdcdm", manager);
}

}  // namespace
}  // namespace mdc

int main(int argc, char** argv) {
  return mdc::MdcdmMain(argc, argv);
}
