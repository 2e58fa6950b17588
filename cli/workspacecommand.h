// veltrix-cli workspace FILE.aws [--write OUT.aws]
// Reads a workspace file as the program opens one and prints, per chart, its slot, title,
// request, lowest pane in use and inserted indicators; --write writes the file back through the
// program's own writer. Main thread only.
#pragma once

class CCliProgram;

// Registers the command with the program.
void AddWorkspaceCommand(CCliProgram& program);
