/*
 * Checks each named file as OMF XA and reports what it finds, as lines through the Reporter or as
 * JSON Lines on `out`. `checkFile` peeks at the first byte through a RecordScanner and refuses an
 * empty file or one of another kind at once. Otherwise it moves the scanner into an OmfReading and
 * collects the findings of an OmfChecker record by record. `runCheck` shows each file's result,
 * tallies it into a CheckSummary and chooses the exit status. `addCheckCommand` registers the
 * options in shared objects that the run lambda keeps alive.
 */
#include "CheckCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "Command.h"
#include "AomfRecords.h"
#include "InputFile.h"
#include "JsonDump.h"
#include "OmfChecker.h"
#include "OmfRecords.h"
#include "OmfReading.h"
#include "RecordScanner.h"
#include "Text.h"

namespace cli {

using format::Finding;
using format::Findings;
using format::OmfChecker;
using format::RecordScanner;

namespace {

// What checking one file found: its findings, or why it could not be
// checked at all, and its records.
struct Checked {
    Findings findings;
    std::string failure; // it cannot be read, is empty, or is no OMF XA file
    std::size_t records = 0;
};

// A non-empty `failure` means the file could not be checked; a read error caught below keeps the
// findings gathered before it.
Checked checkFile(InputFile& input) {
    Checked checked;
    if (!input.isOpen()) {
        checked.failure = input.openFailure();
        return checked;
    }
    RecordScanner scanner(input);
    try {
        const int first = scanner.firstByte();
        if (first < 0) {
            checked.failure = "the file is empty";
            return checked;
        }
        // A file of another kind would fail on every record: one line says
        // it all.
        if (first != static_cast<int>(format::OmfRecord::FileHeader)) {
            checked.failure = "not an OMF XA file (first byte " +
                              format::hex(static_cast<std::uint32_t>(first)) +
                              (first == static_cast<int>(format::AomfRecord::FileStart)
                                   ? ": an AOMF file)"
                                   : ")");
            return checked;
        }
        // The scanner is moved into the reading here, so it must not be used after this line.
        format::OmfReading reading(std::move(scanner));
        OmfChecker checker(reading);
        Findings found;
        bool more = true;
        // `next` returns false once no records remain; the findings of each call are appended, and
        // the last call's findings count too.
        while (more) {
            more = checker.next(found);
            checked.findings.insert(checked.findings.end(), found.begin(), found.end());
        }
        checked.records = checker.records();
    } catch (const InputFile::ReadError& why) {
        checked.failure = why.what();
    }
    return checked;
}

// Whether a finding fails the file: a problem, or under `strict` any.
bool fails(const Finding& f, bool strict) { return f.isProblem() || strict; }

// Shows what was found as lines "offset N: text" on standard error;
// returns whether the file fails.
bool showLines(const Checked& checked, const std::string& name, bool strict,
               const Reporter& report) {
    // A file that could not be checked is one error line and always fails.
    if (!checked.failure.empty()) {
        report.error(name, checked.failure);
        return true;
    }
    bool failed = false;
    for (const Finding& f : checked.findings) {
        const std::string line = "offset " + std::to_string(f.offset) + ": " + f.text;
        if (fails(f, strict))
            report.error(name, line);
        else
            report.warning(name, line);
        failed |= fails(f, strict);
    }
    // A file with only warnings, when not strict, still gets its "valid" line.
    if (!failed)
        report.info(printable(name) + ": valid, " + std::to_string(checked.records) + " records");
    return failed;
}

} // namespace

// Every file is checked, even after one fails; the exit status is 1 if any failed.
int runCheck(const std::vector<std::string>& paths, const CheckOptions& options,
             std::ostream& out, const Reporter& report) {
    format::CheckSummary summary;
    for (const std::string& path : paths) {
        InputFile input(path);
        const Checked checked = checkFile(input);
        // A file fails when it could not be checked, or, below, when any finding fails it.
        bool failed = !checked.failure.empty();
        if (!options.json) {
            showLines(checked, input.name(), options.strict, report);
        } else if (failed) {
            out << format::checkFailureJson(input.name(), checked.failure) << "\n";
        } else {
            for (const Finding& f : checked.findings)
                out << format::findingJson(input.name(), f, fails(f, options.strict)) << "\n";
        }
        for (const Finding& f : checked.findings) {
            failed |= fails(f, options.strict);
            // Each finding is counted once, as a problem or a warning: without --strict, one
            // problem and two warnings give problems 1 and warnings 2; with it, problems 3.
            ++(fails(f, options.strict) ? summary.problems : summary.warnings);
        }
        // A file that could not be checked counts as one problem.
        summary.problems += checked.failure.empty() ? 0 : 1;
        ++summary.files;
        summary.failed += failed ? 1 : 0;
        // Output is flushed after each file, so a write failure stops the run with status 1.
        if (!out.flush()) {
            reportOutputFailure(report);
            return 1;
        }
    }
    // The summary comes only in JSON mode, after every file.
    if (options.json && !(out << format::checkSummaryJson(summary) << "\n" << std::flush)) {
        reportOutputFailure(report);
        return 1;
    }
    return summary.failed > 0 ? 1 : 0;
}

Command addCheckCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    // Shared with the run lambda, so the parsed values outlive this function.
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<CheckOptions>();
    CLI::App* parser = marlock.add_subcommand(
        "check", "Validate OMF XA files; exit 0 when valid, 1 with one line per problem");
    parser->add_option("FILE", *files, "OMF XA files to check; - is standard input");
    parser->add_flag("--strict", options->strict, "Count warnings as problems: exit 1 on any");
    parser->add_flag("--json",  options->json,
                     "One JSON object per finding, one per line (JSON Lines), then a summary, "
                     "and nothing else");
    addVerbosityFlags(*parser, verbosity);
    return {parser, files, [files, options](const Reporter& report) {
                // With no file the command is a usage error.
                if (files->empty())
                    return usageError("check: name at least one file", "check");
                return runCheck(*files, *options, std::cout, report);
            }};
}

} // namespace cli
