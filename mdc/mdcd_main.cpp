// The command line of mdcd.
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "mdc/mdcapi.h"
#include "mdc/mdcd.h"
#include "mdc/replay.h"
#include "mdc/servermain.h"

namespace mdc {
namespace {

constexpr const char* kSummary =
    "The market-data server: tick server and history server on one TCP port.";
constexpr const char* kFooter =
    "A replay plays one day of the minute bars on file as that day's live trades and quotes:\n"
    "the clock waits a second before the day's first trade until the first symbol is subscribed\n"
    "for live quotes, then runs at --speed times real speed to the session close and stays\n"
    "there. Bar, tick and history answers reach up to the replayed moment.";

// Reads one line from standard input as the password and stores it through CAccounts::AddAccount.
// When standard input is a terminal, it prompts on standard error and turns echo off while
// reading. Returns kExitFailed with the error printed, or kExitOk.
int AddAccount(const std::string& file, const std::string& user) {
  const bool tty = isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    // Only ECHO is cleared, so line editing stays on and getline still receives one whole line.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string password;
  std::getline(std::cin, password);
  if (tty) {
    // The saved terminal settings are restored before anything else. The newline is printed
    // because echo was off, so the Enter key left none on screen.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  // A password piped from a file with CRLF line endings arrives as "secret\r" and is stored as
  // "secret".
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string error;
  const bool ok = CAccounts::AddAccount(file, user, password, &error);
  // The plaintext is overwritten with zeros once the account call has returned, whether it
  // succeeded or not.
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) {
    std::fprintf(stderr, "mdcd: %s\n", error.c_str());
    return kExitFailed;
  }
  std::fprintf(stderr, "mdcd: account %s stored in %s\n", user.c_str(), file.c_str());
  return kExitOk;
}

// Sets the default accounts file before parsing, so --accounts overrides it. After parsing it
// either adds an account and returns without serving, or resolves an optional replay day into the
// options and runs the server until it stops.
int MdcdMain(int argc, char** argv) {
  CMdcdOptions options;
  options.accountsFile = "mdcd.accounts";
  std::vector<std::string> addAccount;
  std::string replayDate;
  int speed = 1;
  CLI::App app(kSummary, "mdcd");
  PrepareCommandLine(app);
  app.footer(kFooter);
  app.add_option("--data", options.dataFolder,
                 "Folder of bar text files: SYMBOL.txt (daily bars) and SYMBOL.Nmin.txt (N-minute "
                 "bars); symbols and days not on file come from the market model (default: the "
                 "model only)")
      ->type_name("DIR");
  AddHostPortOption(app, "--listen", MDCAPI_DEFAULT_SERVER_PORT, &options.listenHost, &options.port,
                    "Where to listen (default port 27500 on the loopback of each family: "
                    "127.0.0.1 and, where the machine has it, ::1)");
  app.add_option("--accounts", options.accountsFile,
                 "Accounts, one \"user:$6$...\" line each (default mdcd.accounts)")
      ->type_name("FILE");
  app.add_option("--refusal-delay-ms", options.refusalDelayMs,
                 "How long a refused log-on waits for its answer (default 1000)")
      ->type_name("MS")
      ->check(CLI::Range(0, 60000));
  app.add_option("--packet-records", options.packetRecords,
                 "Records per answer packet (default 1000)")
      ->type_name("N")
      ->check(CLI::Range(1, 10000));
  // The two option handles are kept so that --replay can exclude them: a replay has its own clock,
  // and its speed comes from --speed.
  CLI::Option* offset =
      app.add_option("--clock-offset", options.clockOffset, "Shift the server's clock (testing)")
          ->type_name("SECONDS")
          ->check(CLI::Range(-400000000, 400000000));
  CLI::Option* clockSpeed = app.add_option("--clock-speed", options.clockSpeed,
                                           "Run the server's clock N times faster (testing)")
                                ->type_name("N")
                                ->check(CLI::Range(1, 10000));
  CLI::Option* replay = app.add_option("--replay", replayDate,
                                       "Replay that day of the minute bars on file (needs --data)")
                            ->type_name("YYYYMMDD")
                            ->check([](const std::string& text) {
                              // A CLI11 check passes on an empty string and fails with any other
                              // text, which becomes the usage message.
                              return ParseReplayDate(text)
                                         ? std::string()
                                         : "not a date of the form YYYYMMDD: " + text;
                            })
                            ->excludes(offset)
                            ->excludes(clockSpeed);
  app.add_option("--speed", speed,
                 "The replay runs N times faster than real time (default 1; 60 plays a "
                 "session of 6.5 hours in 6.5 minutes)")
      ->type_name("N")
      ->check(CLI::Range(1, 10000))
      ->needs(replay);
  std::string marketZone;
  AddMarketZoneOption(app, &marketZone);
  app.add_option("--add-account", addAccount,
                 "Add or replace USER in FILE; the password is read from standard input and "
                 "stored as a salted SHA-512 hash")
      ->type_name("FILE USER")
      ->expected(2);
  // Done covers runs where parsing already did everything, such as printing the help; Bad exits
  // with the usage code.
  switch (ParseCommandLine(app, argc, argv)) {
    case CommandLine::Done:
      return kExitOk;
    case CommandLine::Bad:
      return kExitUsage;
    case CommandLine::Run:
      break;
  }
  if (!ApplyMarketZone(app, marketZone)) return kExitUsage;
  // --add-account takes exactly two values, so a size of 2 means it was given. It wins over every
  // server option, and no port is opened.
  if (addAccount.size() == 2) return AddAccount(addAccount[0], addAccount[1]);
  // The replay day is resolved against a market model built on the same --data folder. A day that
  // cannot be replayed is reported as a usage error with the resolver's message.
  if (!replayDate.empty()) {
    CMarketData market(options.dataFolder);
    const CReplayDayResult day =
        ResolveReplayDay(market, options.dataFolder, *ParseReplayDate(replayDate));
    if (day.status != ReplayDayStatus::Ok) {
      ComplainOfUsage(app, "--replay " + replayDate + ": " + day.message);
      return kExitUsage;
    }
    options.replay = day.day;
    // This overwrite is possible only because --replay excludes --clock-speed. Here the clock
    // speed becomes the replay's speed.
    options.clockSpeed = speed;
  }
  CMdcServer server(options);
  return StartAndRun("mdcd", server);
}

}  // namespace
}  // namespace mdc

int main(int argc, char** argv) {
  return mdc::MdcdMain(argc, argv);
}
