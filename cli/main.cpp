// marlock: the command-line tool. Converts AOMF files to OMF XA files in
// build pipelines, dumps files of either format record by record, and checks
// OMF XA files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "Command.h"

#ifndef MARLOCK_VERSION
#define MARLOCK_VERSION "unknown"
#endif

#if defined(_WIN32)
// No shell expands wildcards on Windows: the C run time of mingw-w64 does it
// for the program when this is set.
int _dowildcard = -1;
#endif

namespace cli {

void addVerbosityFlags(CLI::App& parser, VerbosityFlags& flags) {
    parser.add_flag("-q,--quiet", flags.quiet, "Show errors only");
    parser.add_flag("-v,--verbose", flags.verbose, "Say what is done, file by file");
}

int usageError(const std::string& text, const std::string& command) {
    std::cerr << "marlock: " << text << "\nTry 'marlock " << command
              << " --help' for more information.\n";
    return 2;
}

} // namespace cli

namespace {
constexpr int kUsageError = 2;

std::string usageFailure(const CLI::App*, const CLI::Error& e) {
    return std::string("marlock: ") + e.what() + "\nTry 'marlock --help' for more information.\n";
}
} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts Raisonance AOMF object files (.aof) into OMF XA files (.abs)\n"
                 "for XA debuggers and emulators, and shows what either kind of file holds.",
                 "marlock"};
    app.set_version_flag("--version", "marlock " MARLOCK_VERSION);
    app.require_subcommand(1);
    app.failure_message(usageFailure);
    cli::VerbosityFlags verbosity;
    cli::addVerbosityFlags(app, verbosity);
    const cli::Command commands[] = {cli::addConvertCommand(app, verbosity),
                                     cli::addDumpCommand(app, verbosity),
                                     cli::addCheckCommand(app, verbosity)};

    // "--" ends the options wherever it stands: all that follows it names
    // files, even a name that starts with '-'.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> afterDashes;
    if (const auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end()) {
        afterDashes.assign(dashes + 1, args.end());
        args.erase(dashes, args.end());
    }
    std::reverse(args.begin(), args.end()); // the parser takes them last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        // A mistyped command word leaves no subcommand; saying which words
        // were not understood helps more than "A subcommand is required".
        if (e.get_exit_code() != 0 && app.get_subcommands().empty() && !app.remaining().empty()) {
            // The message joins the words back to front; this list is reversed.
            app.exit(CLI::ExtrasError(app.remaining_for_passthrough()));
            return kUsageError;
        }
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;
    }

    cli::Reporter report;
    report.verbosity = verbosity.level();
    for (const cli::Command& command : commands)
        if (*command.parser) {
            command.files->insert(command.files->end(), afterDashes.begin(), afterDashes.end());
            return command.run(report);
        }
    return kUsageError;
}
