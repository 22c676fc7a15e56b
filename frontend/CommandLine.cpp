/*
 * Reads Tolvane's arguments into a CommandLine and turns the result into the text and exit status
 * the program ends with. parseCommandLine returns at the first help, version or refusal, so later
 * arguments are never looked at. The text functions and exitStatusOf serve the actions that end
 * without the dialog.
 */
#include "CommandLine.h"

#include "MarlockVersion.h"

CommandLine parseCommandLine(const std::vector<CString>& args) {
    CommandLine line;
    bool options = true;
    for (const CString& arg : args) {
        // After "--" every argument is a file name, even one that starts with "-".
        if (options && arg == CString("--")) {
            options = false;
        } else if (options && (arg == CString("--help") || arg == CString("-h") ||
                               arg == CString("/?"))) { // as Windows programs answer
            line.action = CommandLine::Action::Help;
            return line;
        } else if (options && arg == CString("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (options && arg.GetLength() > 1 && arg.Left(1) == CString("-")) {
            line.action = CommandLine::Action::Refuse;
            line.reason = "unknown option '" + arg + "'";
            return line;
        } else if (!line.source.IsEmpty() || arg.IsEmpty()) {
            line.action = CommandLine::Action::Refuse;
            line.reason = arg.IsEmpty() ? CString("an empty name names no file")
                                        : "one file at a time: '" + arg + "' is a second";
            return line;
        } else {
            line.source = arg;
        }
    }
    return line;
}

CString usageText() {
    return "Usage: Tolvane [FILE]\n"
           "Converts a Raisonance AOMF object file (.aof) into an OMF XA file (.abs) in a\n"
           "dialog. With FILE, the dialog starts with FILE as the source and the .abs\n"
           "file beside it as the destination.\n"
           "\n"
           "  --help     show this help and end\n"
           "  --version  show the version and end\n"
           "\n"
           "For build scripts, use marlock(1).\n";
}

CString versionText() { return "Tolvane " MARLOCK_VERSION "\n"; }

CString refusalText(const CommandLine& line) {
    return "Tolvane: " + line.reason + "\nTry 'Tolvane --help' for more information.\n";
}

int exitStatusOf(const CommandLine& line) {
    // Only a refusal ends with 2; Help and Version both end with 0.
    return line.action == CommandLine::Action::Refuse ? 2 : 0;
}
