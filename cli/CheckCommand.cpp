#include "CheckCommand.h"

#include <CLI/CLI.hpp>

#include "Command.h"
#include "AomfRecords.h"
#include "InputFile.h"
#include "OmfChecker.h"
#include "RecordScanner.h"
#include "Text.h"

namespace cli {

using format::Finding;
using format::Findings;
using format::FramedRecord;
using format::OmfChecker;
using format::RecordScanner;
using format::hex;

namespace {

// Prints each finding as "offset N: text"; returns whether any fails the
// file. Under `strict` a warning fails it and is printed as a problem.
bool show(const Findings& findings, const std::string& name, bool strict,
          const Reporter& report) {
    bool failed = false;
    for (const Finding& f : findings) {
        const std::string line = "offset " + std::to_string(f.offset) + ": " + f.text;
        if (f.isProblem() || strict) {
            report.error(name, line);
            failed = true;
        } else {
            report.warning(name, line);
        }
    }
    return failed;
}

int checkFile(const std::string& path, bool strict, const Reporter& report) {
    InputFile input(path);
    if (!input.isOpen()) {
        report.error(input.name(), input.openFailure());
        return 1;
    }
    try {
        RecordScanner scanner(input);
        const int first = scanner.firstByte();
        if (first < 0) {
            report.error(input.name(), "the file is empty");
            return 1;
        }
        // A file of another kind would fail on every record: one line says
        // it all.
        if (first != static_cast<int>(format::OmfRecord::FileHeader)) {
            report.error(input.name(), "not an OMF XA file (first byte " + hex(std::uint32_t(first)) +
                                           (first == static_cast<int>(format::AomfRecord::FileStart)
                                                ? ": an AOMF file)"
                                                : ")"));
            return 1;
        }
        OmfChecker checker;
        bool failed = false;
        FramedRecord r;
        std::size_t records = 0;
        while (scanner.next(r)) {
            failed |= show(checker.record(r), input.name(), strict, report);
            ++records;
        }
        failed |= show(checker.finish(scanner.offset()), input.name(), strict, report);
        if (!failed)
            report.info(printable(input.name()) + ": valid, " + std::to_string(records) + " records");
        return failed ? 1 : 0;
    } catch (const InputFile::ReadError& why) {
        report.error(input.name(), why.what());
        return 1;
    }
}

} // namespace

int runCheck(const std::vector<std::string>& paths, bool strict, const Reporter& report) {
    int status = 0;
    for (const std::string& path : paths)
        status |= checkFile(path, strict, report);
    return status;
}

Command addCheckCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto strict = std::make_shared<bool>(false);
    CLI::App* parser = marlock.add_subcommand(
        "check", "Validate OMF XA files; exit 0 when valid, 1 with one line per problem");
    parser->add_option("FILE", *files, "OMF XA files to check; - is standard input");
    parser->add_flag("--strict", *strict, "Count warnings as problems: exit 1 on any");
    addVerbosityFlags(*parser, verbosity);
    return {parser, files, [files, strict](const Reporter& report) {
                if (files->empty())
                    return usageError("check: name at least one file", "check");
                return runCheck(*files, *strict, report);
            }};
}

} // namespace cli
