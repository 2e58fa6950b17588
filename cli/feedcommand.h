// veltrix-cli feed SYMBOL [--interval daily|weekly|monthly|Nmin|Nticks] [--days N]
//                         [--server HOST:PORT] [--user U] [--password-file F] [--live SECONDS]
// Runs the real feed worker in a console event loop: requests the symbol's bars, prints them
// (the export line format) once the load is complete, then prints each bar-set notice with the
// changed bar for SECONDS. Only builds with the feed have it. Returns the exit status.
#pragma once

#include <string>
#include <vector>

// False in builds without the feed (the command does not exist there).
bool HasFeedCommand();
int RunFeedCommand(const char* programPath, std::vector<std::string> args);
