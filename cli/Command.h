// A subcommand of marlock: its options, registered with the command-line
// parser, and what runs it once the command line has been parsed.
#ifndef MARLOCK_CLI_COMMAND_H
#define MARLOCK_CLI_COMMAND_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Report.h"

namespace CLI {
class App;
}

namespace cli {

struct Command {
    CLI::App* parser;
    // The files named on the command line; those after "--" are added to
    // them before the command runs.
    std::shared_ptr<std::vector<std::string>> files;
    // Runs the command; returns the exit status (2 for a usage error).
    std::function<int(const Reporter&)> run;
};

// -q and -v, which every subcommand takes as well as marlock itself.
struct VerbosityFlags {
    bool quiet = false;
    bool verbose = false;
    Verbosity level() const {
        return quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
    }
};
void addVerbosityFlags(CLI::App& parser, VerbosityFlags& flags);

// Each adds its subcommand to marlock's parser; its -q and -v set `verbosity`.
Command addConvertCommand(CLI::App& marlock, VerbosityFlags& verbosity);
Command addDumpCommand(CLI::App& marlock, VerbosityFlags& verbosity);
Command addCheckCommand(CLI::App& marlock, VerbosityFlags& verbosity);
Command addDiffCommand(CLI::App& marlock, VerbosityFlags& verbosity);
Command addSymbolsCommand(CLI::App& marlock, VerbosityFlags& verbosity);
Command addMapCommand(CLI::App& marlock, VerbosityFlags& verbosity);
Command addImageCommand(CLI::App& marlock, VerbosityFlags& verbosity);

// The exit status of a usage error, after its message "marlock: TEXT" and a
// hint to --help on standard error.
int usageError(const std::string& text, const std::string& command);

} // namespace cli

#endif
