// veltrix-cli report FILE [--param KEY=VALUE]... [--mm KEY=VALUE]... [--view all|long|short]
//                         [--range FIRST:LAST] [--export equity|trades|summary|ntz OUT]
//                         [--step N] [--pdf OUT.pdf], plus the load options of every command
//                         that reads a file
// Runs the trade signal over a bar text file and prints its report summary text, optionally
// writing one of the report's exports and the drawn report as a PDF. Main thread only.
#pragma once

class CCliProgram;

// Registers the command with the program.
void AddReportCommand(CCliProgram& program);
