// Tolvane's command line: no argument starts the dialog as it always has;
// one file starts it with that file as the source, as file associations and
// "Open with" call it; --help and --version say what they say and end.
#ifndef TOLVANE_COMMAND_LINE_H
#define TOLVANE_COMMAND_LINE_H

#include <vector>

#include "CString.h"

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    CString source; // Run: the file to start with, or empty
    CString reason; // Refuse: what is wrong, without the program's name
};

// The arguments after the program's name. "--" ends the options.
CommandLine parseCommandLine(const std::vector<CString>& args);

// What --help and --version say, and the hint after a refusal; lines end
// with '\n'.
CString usageText();
CString versionText();
CString refusalText(const CommandLine& line);

// The exit status of an action that ends the program without the dialog.
int exitStatusOf(const CommandLine& line);

#endif
