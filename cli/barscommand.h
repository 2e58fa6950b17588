// veltrix-cli bars FILE [--from YYYYMMDD] [--to YYYYMMDD] [--session HHMM-HHMM] [--minutes N]
//                    [--export OUT]
// Loads FILE as a new file chart does and prints its interval, bar count and bars (or writes
// them to OUT in the export format). Returns the exit status.
#pragma once

#include <string>
#include <vector>

int RunBarsCommand(std::vector<std::string> args);
