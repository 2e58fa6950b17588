// veltrix-cli indicator FILE --kind NAME [--param KEY=VALUE]... [--from YYYYMMDD] [--to YYYYMMDD]
//                          [--session HHMM-HHMM] [--minutes N]
// Computes one indicator kind over a bar text file and prints its plots as CSV. Main thread
// only.
#pragma once

class CCliProgram;

// Registers the command with the program.
void AddIndicatorCommand(CCliProgram& program);
