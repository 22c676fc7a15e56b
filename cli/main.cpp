// marlock: the command-line tool. Converts AOMF files to OMF XA files in
// build pipelines, dumps files of either format record by record, and checks
// OMF XA files.
#include <CLI/CLI.hpp>

#include <iostream>

#include "CheckCommand.h"
#include "ConvertCommand.h"
#include "DumpCommand.h"
#include "Report.h"

#ifndef MARLOCK_VERSION
#define MARLOCK_VERSION "unknown"
#endif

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

    bool quiet = false;
    bool verbose = false;
    app.add_flag("-q,--quiet", quiet, "Show errors only");
    app.add_flag("-v,--verbose", verbose, "Say what is done, file by file");

    cli::ConvertOptions convert;
    CLI::App* convertCommand = app.add_subcommand(
        "convert", "Convert each AOMF file; by default FILE.aof becomes FILE.abs beside it");
    convertCommand->fallthrough();
    convertCommand->add_option("files", convert.inputs, "AOMF files to convert")->required();
    CLI::Option* output =
        convertCommand->add_option("-o,--output", convert.output, "Output file (one input only)");
    convertCommand->add_option("-d,--directory", convert.directory, "Put every output into DIR")
        ->check(CLI::ExistingDirectory)
        ->excludes(output);
    convertCommand->add_flag("--keep-partial", convert.keepPartial,
                             "Keep the output of a failed conversion, for diagnosis");

    std::string dumpFile;
    CLI::App* dumpCommand =
        app.add_subcommand("dump", "Print every record of an AOMF or OMF XA file");
    dumpCommand->fallthrough();
    dumpCommand->add_option("file", dumpFile, "File to dump")->required();

    std::string checkFile;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "Validate an OMF XA file; exit 0 when valid, 1 with one line per problem");
    checkCommand->fallthrough();
    checkCommand->add_option("file", checkFile, "OMF XA file to check")->required();

    try {
        app.parse(argc, argv);
        if (!convert.output.empty() && convert.inputs.size() != 1)
            throw CLI::ValidationError("-o names the output of a single input; use -d for several");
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
    report.verbosity = quiet     ? cli::Verbosity::Quiet
                       : verbose ? cli::Verbosity::Verbose
                                 : cli::Verbosity::Normal;
    if (*convertCommand)
        return cli::runConvert(convert, report);
    if (*dumpCommand)
        return cli::runDump(dumpFile, std::cout, report);
    return cli::runCheck(checkFile, report);
}
