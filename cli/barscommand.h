// veltrix-cli bars FILE [--from YYYYMMDD] [--to YYYYMMDD] [--session HHMM-HHMM] [--minutes N]
//                    [--export OUT]
// Loads FILE as a new file chart does and prints its interval, bar count and bars (or writes
// them to OUT in the export format). Main thread only.
#pragma once

class CCliProgram;

// Registers the command with the program.
void AddBarsCommand(CCliProgram& program);
