#include "cli/cliprogram.h"

#include <cstdio>

#include "base/localtime.h"
#include "cli/cliargs.h"

namespace {

constexpr const char* kProgramName = "veltrix-cli";
constexpr const char* kProgramSummary =
    "The engine without windows, for batch work, scripts and tests: bar files, indicators, the "
    "trade signal's report, searches and historical simulation, and the feed.";

}  // namespace

CCliProgram::CCliProgram() : m_app(kProgramSummary, kProgramName) {
  // Every command reads an option given twice as the last one, as it always has; the repeatable
  // ones (--param and the like) say so themselves.
  m_app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  m_app.set_version_flag("--version", std::string(kProgramName) + " " + VELTRIX_VERSION,
                         "Print the program's version and exit");
  m_app.require_subcommand(1);
  // The market zone may follow the command too; it is applied as soon as it is read, so the
  // dates of options read after it are taken in it.
  m_app.fallthrough();
  m_app
      .add_option_function<std::string>(
          "--market-tz",
          [](const std::string& zone) {
            if (UseMarketTimeZone(zone) != MarketZoneStatus::kOk) {
              throw CLI::ValidationError(UnknownZoneText(zone));
            }
          },
          std::string("The market's time zone, in which bar files are read and every date is "
                      "taken: an IANA name, or \"") +
              kThisComputerZone + "\" for this computer's zone (default $" +
              kMarketZoneVariable + ", else " + kDefaultMarketZone + ")")
      ->type_name("ZONE")
      ->trigger_on_parse();
  m_app.get_formatter()->column_width(34);
}

CLI::App& CCliProgram::AddCommand(const std::string& name, const std::string& summary,
                                  std::function<int()> run) {
  CLI::App* app = m_app.add_subcommand(name, summary);
  m_commands.push_back({app, std::move(run)});
  return *app;
}

int CCliProgram::Run(int argc, char** argv) {
  m_programPath = argv[0];
  // Set only now, so that the commands' own help does not repeat it.
  m_app.footer(std::string("Run \"") + kProgramName + " COMMAND --help\" for a command's options.");
  if (argc < 2) {
    std::fputs(m_app.help().c_str(), stderr);
    return kExitUsage;
  }
  // A first word that is neither an option nor a command is named as such, rather than reported
  // as a missing command.
  const std::string first = argv[1];
  if (first.empty() || first[0] != '-') {
    bool known = false;
    for (const CCommand& command : m_commands) known = known || command.app->check_name(first);
    if (!known) {
      std::fprintf(stderr, "%s: unknown command %s\nRun \"%s --help\" for the commands.\n",
                   kProgramName, first.c_str(), kProgramName);
      return kExitUsage;
    }
  }
  // Dates are market dates whatever zone the machine is set to.
  const std::string zone = ChosenMarketZone("");
  if (UseMarketTimeZone(zone) != MarketZoneStatus::kOk) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, UnknownZoneText(zone).c_str());
    return kExitUsage;
  }
  try {
    m_app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    // --help or --version: printed on standard output, and nothing else runs.
    return m_app.exit(done) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& error) {
    return Complain(error);
  }
  for (const CCommand& command : m_commands) {
    if (command.app->parsed()) return command.run();
  }
  return kExitUsage;  // not reached: the parse insists on one command
}

int CCliProgram::Complain(const CLI::Error& error) const {
  std::string name = kProgramName;
  const std::vector<CLI::App*> chosen = m_app.get_subcommands();
  if (!chosen.empty()) name += " " + chosen.front()->get_name();
  std::fprintf(stderr, "%s: %s\nRun \"%s --help\" for the options.\n", name.c_str(), error.what(),
               name.c_str());
  return kExitUsage;
}

CLI::Option* AddValueOption(CLI::App& command, const std::string& name,
                            const std::string& valueName, const std::string& description,
                            CCliTake take) {
  return command
      .add_option_function<std::string>(
          name,
          [take](const std::string& value) {
            if (const std::optional<std::string> complaint = take(value)) {
              throw CLI::ValidationError(*complaint);
            }
          },
          description)
      ->type_name(valueName);
}

CLI::Option* AddRepeatedOption(CLI::App& command, const std::string& name,
                               const std::string& valueName, const std::string& description,
                               CCliTake take) {
  return command
      .add_option_function<std::vector<std::string>>(
          name,
          [take](const std::vector<std::string>& values) {
            for (const std::string& value : values) {
              if (const std::optional<std::string> complaint = take(value)) {
                throw CLI::ValidationError(*complaint);
              }
            }
          },
          description)
      ->type_name(valueName)
      // One value per occurrence, so that FILE or a stray word is never swallowed as a second.
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::Option* AddSwitchOption(CLI::App& command, const std::string& name, bool* on,
                             const std::string& description) {
  return command.add_flag(name, *on, description);
}
