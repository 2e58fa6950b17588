// veltrix-cli indicator: computes one indicator kind over a bar text file and prints its plots
// as CSV. Single-threaded.
#pragma once

#include <string>
#include <vector>

// FILE --kind NAME [--param KEY=VALUE]... [--from YYYYMMDD] [--to YYYYMMDD]
// [--session HHMM-HHMM]; returns the exit status.
int RunIndicatorCommand(std::vector<std::string> args);
