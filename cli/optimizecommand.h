// veltrix-cli scan-tspc, scan-deviation, mini-report and histsim: the trade signal's parameter
// searches, its mini report and its walk-forward historical simulation over a bar text file.
// Each prints its result text on standard output as the program's dialogs show it (CR LF line
// ends), shows progress on standard error when that is a terminal, and stops on SIGINT as the
// progress window's STOP button does. Main thread only.
#pragma once

class CCliProgram;

// Each registers its command with the program:
// scan-tspc FILE [--best-deviation] [--best-interval] [--mode profit|quenmark|exp] [--long]
//           [--short] [--partial N] [--threads N] [--param KEY=VALUE]...
void AddScanTspcCommand(CCliProgram& program);
// scan-deviation FILE --start S --end E --step D [--threads N] [--param KEY=VALUE]...
void AddScanDeviationCommand(CCliProgram& program);
// mini-report FILE [--param KEY=VALUE]...
void AddMiniReportCommand(CCliProgram& program);
// histsim FILE [--hist KEY=VALUE]... [--threads N] [--param KEY=VALUE]... [--bars OUT]
void AddHistSimCommand(CCliProgram& program);
