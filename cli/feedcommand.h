// veltrix-cli feed SYMBOL [--interval daily|weekly|monthly|Nmin|Nticks] [--days N]
//                         [--server HOST:PORT] [--user U] [--password-file F] [--live SECONDS]
// Runs the real feed worker in a console event loop: requests the symbol's bars, prints them
// (the export line format) once the load is complete, then prints each bar-set notice with the
// changed bar for SECONDS. Main thread only.
#pragma once

class CCliProgram;

// Registers the command with the program; builds without the feed have no such command, and
// there this adds nothing.
void AddFeedCommand(CCliProgram& program);
