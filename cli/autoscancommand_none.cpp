// Builds without Qt have no feed: the scan commands do not exist there.
#include "cli/autoscancommand.h"

void AddAutoscanCommand(CCliProgram&) {}
void AddPortfolioCommand(CCliProgram&) {}
