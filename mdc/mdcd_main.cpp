// The command line of mdcd.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "mdc/mdcapi.h"
#include "mdc/mdcd.h"
#include "mdc/net.h"
#include "mdc/servermain.h"

namespace mdc {
namespace {

constexpr const char* kUsage =
    "usage: mdcd [--data DIR] [--listen HOST:PORT] [--accounts FILE]\n"
    "            [--refusal-delay-ms MS] [--packet-records N] [--clock-offset SECONDS]\n"
    "            [--clock-speed N]\n"
    "       mdcd --add-account FILE USER     (reads the password from standard input)\n"
    "\n"
    "The market-data server: tick server and history server on one TCP port.\n"
    "  --data DIR              folder of bar text files: SYMBOL.txt (daily bars) and\n"
    "                          SYMBOL.Nmin.txt (N-minute bars); symbols and days not on file\n"
    "                          come from the market model (default: the model only)\n"
    "  --listen HOST:PORT      where to listen (default port 27500 on the loopback of each\n"
    "                          family: 127.0.0.1 and, where the machine has it, ::1)\n"
    "  --accounts FILE         accounts, one \"user:$6$...\" line each (default mdcd.accounts)\n"
    "  --refusal-delay-ms MS   how long a refused log-on waits for its answer (default 1000)\n"
    "  --packet-records N      records per answer packet (default 1000)\n"
    "  --clock-offset SECONDS  shift the server's clock (testing)\n"
    "  --clock-speed N         run the server's clock N times faster (testing)\n"
    "  --add-account FILE USER add or replace USER in FILE; the password is read from\n"
    "                          standard input and stored as a salted SHA-512 hash\n";

int AddAccount(const std::string& file, const std::string& user) {
  const bool tty = isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string password;
  std::getline(std::cin, password);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string error;
  const bool ok = CAccounts::AddAccount(file, user, password, &error);
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) {
    std::fprintf(stderr, "mdcd: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "mdcd: account %s stored in %s\n", user.c_str(), file.c_str());
  return 0;
}

int MdcdMain(int argc, char** argv) {
  CMdcdOptions options;
  options.accountsFile = "mdcd.accounts";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--add-account" && i + 2 < argc) {
      return AddAccount(argv[i + 1], argv[i + 2]);
    } else if (arg == "--data" && hasValue) {
      options.dataFolder = argv[++i];
    } else if (arg == "--accounts" && hasValue) {
      options.accountsFile = argv[++i];
    } else if (arg == "--listen" && hasValue) {
      const auto hp = ParseHostPort(argv[++i], MDCAPI_DEFAULT_SERVER_PORT);
      if (!hp) {
        std::fprintf(stderr, "mdcd: bad --listen value %s\n", argv[i]);
        return 2;
      }
      options.listenHost = hp->host;
      options.port = hp->port;
    } else if (arg == "--refusal-delay-ms" && hasValue &&
               ParseNumberArgument(argv[i + 1], 0, 60000, &n)) {
      options.refusalDelayMs = int(n);
      ++i;
    } else if (arg == "--packet-records" && hasValue &&
               ParseNumberArgument(argv[i + 1], 1, 10000, &n)) {
      options.packetRecords = size_t(n);
      ++i;
    } else if (arg == "--clock-speed" && hasValue &&
               ParseNumberArgument(argv[i + 1], 1, 10000, &n)) {
      options.clockSpeed = int(n);
      ++i;
    } else if (arg == "--clock-offset" && hasValue &&
               ParseNumberArgument(argv[i + 1], -400000000L, 400000000L, &n)) {
      options.clockOffset = int32_t(n);
      ++i;
    } else {
      std::fprintf(stderr, "mdcd: unknown or incomplete argument %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  CMdcServer server(options);
  return StartAndRun("mdcd", server);
}

}  // namespace
}  // namespace mdc

int main(int argc, char** argv) {
  return mdc::MdcdMain(argc, argv);
}
