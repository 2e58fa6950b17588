// veltrix-cli scan-tspc, scan-deviation, mini-report and histsim: the trade signal's parameter
// searches, its mini report and its walk-forward historical simulation over a bar text file.
// Each prints its result text on standard output as the program's dialogs show it (CR LF line
// ends), shows progress on standard error when that is a terminal, and stops on SIGINT as the
// progress window's STOP button does. Main thread only.
#pragma once

#include <string>
#include <vector>

// FILE [--best-deviation] [--best-interval] [--mode profit|quenmark|exp] [--long] [--short]
// [--partial N] [--threads N] [--param KEY=VALUE]...; returns the exit status.
int RunScanTspcCommand(std::vector<std::string> args);

// FILE --start S --end E --step D [--threads N] [--param KEY=VALUE]...
int RunScanDeviationCommand(std::vector<std::string> args);

// FILE [--param KEY=VALUE]...
int RunMiniReportCommand(std::vector<std::string> args);

// FILE [--hist KEY=VALUE]... [--threads N] [--param KEY=VALUE]... [--bars OUT]
int RunHistSimCommand(std::vector<std::string> args);
