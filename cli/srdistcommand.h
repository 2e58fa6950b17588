// veltrix-cli sr-distribution FILE [--param KEY=VALUE]... [--by price|time] [--bars-back N]
//                                  [--degree D], plus the load options of every command that
//                                  reads a file
// Computes Veltrix2 over a bar text file and prints the support/resistance distribution: the
// price levels where its stop held, as the distribution window lists them. Main thread only.
#pragma once

class CCliProgram;

// Registers the command with the program.
void AddSrDistributionCommand(CCliProgram& program);
