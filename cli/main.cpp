// marlock: the command-line tool. Converts AOMF files to OMF XA files in
// build pipelines, dumps files of either format record by record, and checks
// OMF XA files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "Command.h"

#ifndef MARLOCK_VERSION
#define MARLOCK_VERSION "unknown"
#endif

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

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
              << (command.empty() ? "" : " ") << "--help' for more information.\n";
    return 2;
}

} // namespace cli

namespace {
constexpr int kUsageError = 2;

std::string usageFailure(const CLI::App*, const CLI::Error& e) {
    return std::string("marlock: ") + e.what() + "\nTry 'marlock --help' for more information.\n";
}

#if defined(_WIN32)
// The program gets its arguments in the system's code page. A character
// that the code page lacks arrives as '?' or as a look-alike ("a" for an
// alpha): the name would then be another file's, or no file's. Returns the
// first such argument, as the program got it; empty when there is none.
std::string argumentOutsideCodePage() {
    if (GetACP() == CP_UTF8)
        return {}; // every character has its bytes
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return {};
    std::string found;
    for (int i = 1; i < count && found.empty(); ++i) {
        BOOL replaced = FALSE;
        const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, nullptr,
                                             0, nullptr, &replaced);
        if (size > 0 && replaced) {
            found.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, found.data(), size,
                                nullptr, nullptr);
            found.resize(static_cast<std::size_t>(size - 1));
        }
    }
    LocalFree(wide);
    return found;
}
#endif

// Help and the version that could not be written (on a full disk) are no
// success.
int afterWritingHelp(int status) {
    if (status == 0 && !(std::cout << std::flush)) {
        std::cerr << "marlock: standard output: " << std::strerror(errno) << "\n";
        return 1;
    }
    return status == 0 ? 0 : kUsageError;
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
                                     cli::addCheckCommand(app, verbosity),
                                     cli::addDiffCommand(app, verbosity),
                                     cli::addSymbolsCommand(app, verbosity),
                                     cli::addMapCommand(app, verbosity),
                                     cli::addImageCommand(app, verbosity)};

    // "--" ends the options wherever it stands: all that follows it names
    // files, even a name that starts with '-'.
#if defined(_WIN32)
    if (const std::string name = argumentOutsideCodePage(); !name.empty())
        return cli::usageError(cli::printable(name) + ": has characters that code page " +
                                   std::to_string(GetACP()) +
                                   " cannot hold; the program would not get the name right",
                               "");
#endif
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
        return afterWritingHelp(app.exit(e));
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
