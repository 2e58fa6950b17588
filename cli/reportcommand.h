// veltrix-cli report: runs the trade signal over a bar text file and prints its report summary
// text, optionally writing one of the report's exports. Single-threaded.
#pragma once

#include <string>
#include <vector>

// FILE [--param KEY=VALUE]... [--mm KEY=VALUE]... [--view all|long|short] [--range FIRST:LAST]
// [--export equity|trades|summary|ntz OUT] [--step N], plus the load options of every command
// that reads a bar file; returns the exit status.
int RunReportCommand(std::vector<std::string> args);
