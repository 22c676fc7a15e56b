/*
 * Compares two files record by record and reports their differences. `runDiff` opens both inputs
 * and peeks at the first byte of each to settle the empty cases directly. Otherwise it builds a
 * reading of each, requires both to be in one format, and lets `compareRecords` pass each
 * Difference to a DifferenceReport. That sink counts every difference, prints up to the limit, and
 * writes a summary at the end. The exit status is 0 for the same files, 1 for different ones, and
 * 2 for trouble.
 */
#include "DiffCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "Command.h"
#include "InputFile.h"
#include "Numbers.h"
#include "Json.h"
#include "JsonDump.h"
#include "RecordDiff.h"
#include "FileReading.h"
#include "RecordScanner.h"

namespace cli {

using format::Difference;
using format::Format;
using format::RecordScanner;
using format::hex;

namespace {

// Counts the differences and shows the first `limit` of them, a line or a
// JSON object each.
class DifferenceReport : public format::DifferenceSink {
public:
    // Keeps references, so `options` and `out` must outlive the report.
    DifferenceReport(const DiffOptions& options, std::ostream& out)
        : options_(options), out_(out) {}

    // Every difference is counted, even one not shown, so `finish` can tell how many were left
    // out.
    void difference(const Difference& d) override {
        ++count_;
        // A limit of 0 shows every difference; -q shows none.
        if (options_.quiet || (options_.limit > 0 && shown_ == options_.limit))
            return;
        ++shown_;
        if (options_.json)
            out_ << format::differenceJson(d) << "\n";
        else if (d.kind == Difference::Kind::File)
            out_ << d.text << "\n";
        else
            out_ << "offset " << offsets(d) << "  type " << hex(d.type) << " (" << d.typeName
                 << ")  " << d.text << "\n";
    }
    // -q needs no more than one.
    bool done() const override { return options_.quiet && count_ > 0; }

    std::size_t count() const { return count_; }

    // With --limit 50 and 60 differences, 50 are shown and this prints "10 more differences not
    // shown".
    void finish(const std::string& nameA, const std::string& nameB) {
        if (options_.quiet)
            return;
        if (options_.json)
            out_ << format::diffSummaryJson({nameA, nameB, count_, shown_}) << "\n";
        else if (count_ > shown_)
            out_ << count_ - shown_ << " more difference" << (count_ - shown_ == 1 ? "" : "s")
                 << " not shown (--limit " << options_.limit << ")\n";
    }

private:
    // "-" stands for the side that lacks the record: an OnlyInA record at offset 12 gives "12 /
    // -".
    static std::string offsets(const Difference& d) {
        using Kind = Difference::Kind;
        return (d.kind == Kind::OnlyInB ? std::string("-") : std::to_string(d.offsetA)) + " / " +
               (d.kind == Kind::OnlyInA ? std::string("-") : std::to_string(d.offsetB));
    }

    const DiffOptions& options_;
    std::ostream& out_;
    // `count_` is every difference; `shown_` is the number printed, at most the limit.
    std::size_t count_ = 0;
    std::size_t shown_ = 0;
};

// Whether a file is empty: kEmpty, kNotEmpty, or kUnknown when it cannot be
// opened or read (its reading says why).
constexpr int kEmpty = 1, kNotEmpty = 2, kUnknown = 4;
// The scanner that peeks here is later moved into the reading, so the peek happens before any
// reading is built.
int emptiness(InputFile& input, RecordScanner& scanner) {
    if (!input.isOpen())
        return kUnknown;
    try {
        // A read error is not reported here; the attempt to build a reading below gives the
        // reason.
        return scanner.firstByte() < 0 ? kEmpty : kNotEmpty;
    } catch (const InputFile::ReadError&) {
        return kUnknown;
    }
}

} // namespace

int runDiff(const std::string& pathA, const std::string& pathB, const DiffOptions& options,
            std::ostream& out, const Reporter& report) {
    InputFile inputA(pathA), inputB(pathB);
    // The names as the differences give them: in UTF-8 for JSON, else as
    // the terminal shows them.
    const auto named = [&options](const InputFile& input) {
        return options.json ? format::jsonFileName(input.name()) : printable(input.name());
    };
    // Paths are compared only without --ignore-path; the names are given in the form the output
    // uses.
    format::DiffRules rules{options.ignorePath, named(inputA), named(inputB)};
    DifferenceReport differences(options, out);
    RecordScanner scannerA(inputA), scannerB(inputB);
    // Two empty files are the same, as cmp says; an empty file differs
    // from one with bytes, whatever they are.
    const int emptyA = emptiness(inputA, scannerA);
    const int emptyB = emptiness(inputB, scannerB);
    // Each value is its own bit, so a sum of 3 can come only from one empty file and one that is
    // not empty; an unknown side falls through to the readings.
    if (emptyA == kEmpty && emptyB == kEmpty) {
        differences.finish(inputA.name(), inputB.name());
    } else if (emptyA + emptyB == kEmpty + kNotEmpty) {
        differences.difference(format::emptinessDifference(emptyA == kEmpty, rules));
        differences.finish(inputA.name(), inputB.name());
    } else {
        // Each file's reading, or why it has none.
        const auto open = [&report](InputFile& input, RecordScanner& scanner) {
            // `why` starts as the open failure; `openReading` may replace it when the bytes form
            // no known format.
            std::string why = input.openFailure();
            std::unique_ptr<format::RecordReading> reading;
            if (input.isOpen()) {
                try {
                    reading = marlock::openReading(std::move(scanner), why);
                } catch (const InputFile::ReadError& error) {
                    why = error.what();
                }
            }
            // Both readings are built before the check below, so a failure on each side is
            // reported before returning 2.
            if (!reading)
                report.error(input.name(), why);
            return reading;
        };
        const auto readingA = open(inputA, scannerA);
        const auto readingB = open(inputB, scannerB);
        if (!readingA || !readingB)
            return 2;
        // Records of two formats cannot be compared; the error is reported against the second
        // file.
        if (readingA->format() != readingB->format()) {
            report.error(inputB.name(), format::mismatchedFormats(
                                            readingA->format(), readingB->format(),
                                            printable(inputA.name())));
            return 2;
        }
        try {
            // `UnreadableSide` names side 0 for the first file and any other value for the second.
            format::compareRecords(*readingA, *readingB, rules, differences);
        } catch (const format::UnreadableSide& trouble) {
            report.error((trouble.side == 0 ? inputA : inputB).name(), trouble.what());
            return 2;
        }
        differences.finish(inputA.name(), inputB.name());
    }
    // Output that cannot be written is trouble, status 2, even when the files were compared.
    if (!out.flush()) {
        reportOutputFailure(report);
        return 2;
    }
    return differences.count() > 0 ? 1 : 0;
}

Command addDiffCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<DiffOptions>();
    CLI::App* parser = marlock.add_subcommand(
        "diff", "Compare two AOMF or two OMF XA files record by record, decoded");
    parser->add_option("FILE", *files, "The two files; - is standard input");
    parser->add_flag("--ignore-path", options->ignorePath,
                     "Leave out the path of the header and end records");
    parser->add_flag("--json", options->json,
                     "One JSON object per difference, one per line (JSON Lines), then a "
                     "summary");
    // Kept as text, so `parseNumber` can check the range and reject values the parser would
    // accept.
    auto limit = std::make_shared<std::string>();
    CLI::Option* limitOption =
        parser->add_option("--limit", *limit,
                           "Show at most N differences and count the rest (default 50; 0: all)")
            ->type_name("N");
    addVerbosityFlags(*parser, verbosity);
    parser->footer("\nEach difference is one line: the record's offsets in the two files, its\n"
                   "type, then the field with its value in the first file / in the second.\n"
                   "A checksum that is wrong in either file is a difference, named with the\n"
                   "value it should have, --ignore-path or not.\n"
                   "With -q nothing is printed. Exit status: 0 the same, 1 different,\n"
                   "2 trouble (a file unreadable, or the formats differ).");
    // `verbosity` is captured by reference, so the caller's flags must live until the command
    // runs.
    return {parser, files, [files, options, limit, limitOption, &verbosity](const Reporter& report) {
                if (files->size() != 2)
                    return usageError("diff: name two files", "diff");
                // Standard input can be read only once, so it cannot be both files.
                if ((*files)[0] == "-" && (*files)[1] == "-")
                    return usageError("diff: standard input can be only one of the files",
                                      "diff");
                std::uint64_t value;
                if (limitOption->count() > 0) {
                    if (!parseNumber(*limit, 1000000000, value))
                        return usageError("--limit: " + printable(*limit) +
                                              " is not a number of differences (0 to 1000000000)",
                                          "diff");
                    options->limit = static_cast<std::size_t>(value);
                }
                // -q makes the sink stop after the first difference and print nothing, leaving
                // only the exit status.
                options->quiet = verbosity.quiet;
                return runDiff((*files)[0], (*files)[1], *options, std::cout, report);
            }};
}

} // namespace cli
