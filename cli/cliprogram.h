// The veltrix-cli program: its commands, each a subcommand whose options are declared once on a
// CLI11 parser, and the parse that picks one command and runs it. Main thread only.
//
// A command is one registration function in its own file:
//
//   void AddBarsCommand(CCliProgram& program) {
//     auto options = std::make_shared<CBarsOptions>();
//     CLI::App& command = program.AddCommand("bars", "Prints a bar file's bars",
//                                            [options] { return RunBars(*options); });
//     AddLoadOptions(command, &options->load);
//     command.add_option("--export", options->exportPath, "...")->type_name("OUT");
//   }
//
// and one line in main.cpp's table. The parse fills the options struct; the run function, called
// only after a parse without errors, holds the command's own logic and returns the exit status.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CCliProgram {
 public:
  CCliProgram();
  CCliProgram(const CCliProgram&) = delete;
  CCliProgram& operator=(const CCliProgram&) = delete;

  // Adds command `name` with its one-line `summary`; the caller declares the options on the
  // returned subcommand. `run` runs the command once its options were parsed.
  CLI::App& AddCommand(const std::string& name, const std::string& summary,
                       std::function<int()> run);

  // Parses the command line and runs the command it names. --help (of the program or of a
  // command) prints the help on standard output and gives kExitOk, --version the version; no
  // command at all prints the help on standard error, and every parse error one line naming the
  // command and the fault, both with kExitUsage.
  int Run(int argc, char** argv);

  // argv[0] of the running program (valid during Run).
  const char* ProgramPath() const { return m_programPath; }

 private:
  struct CCommand {
    CLI::App* app;
    std::function<int()> run;
  };

  // The one-line complaint about a parse error, with where to find the options.
  int Complain(const CLI::Error& error) const;

  CLI::App m_app;
  std::vector<CCommand> m_commands;
  const char* m_programPath = "veltrix-cli";
};

// Reads one option value into a command's options; the complaint about a value it refuses,
// which makes the command line a usage error.
using CCliTake = std::function<std::optional<std::string>(const std::string& value)>;

// Declares option `name` with one value (`valueName` in the help) read by `take`. Given twice,
// the last one counts.
CLI::Option* AddValueOption(CLI::App& command, const std::string& name,
                            const std::string& valueName, const std::string& description,
                            CCliTake take);

// Declares option `name` that may be given any number of times, each with one value read by
// `take` in the order given on the command line.
CLI::Option* AddRepeatedOption(CLI::App& command, const std::string& name,
                               const std::string& valueName, const std::string& description,
                               CCliTake take);

// Declares an on/off option (no value) setting `*on`.
CLI::Option* AddSwitchOption(CLI::App& command, const std::string& name, bool* on,
                             const std::string& description);
