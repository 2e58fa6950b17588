#include "cli/serveroptions.h"

#include <cstdio>

#include "base/fileio.h"
#include "cli/cliprogram.h"
#include "feed/feedconfig.h"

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
