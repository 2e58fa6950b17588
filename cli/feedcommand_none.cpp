// Builds without Qt have no feed: the command does not exist there.
#include "cli/feedcommand.h"

void AddFeedCommand(CCliProgram&) {}
