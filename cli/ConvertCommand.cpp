#include "ConvertCommand.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "Command.h"
#include "Conversion.h"
#include "Files.h"
#include "OutputFile.h"
#include "PathPrefixMap.h"
#include "Marlock.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {
namespace {

const std::string kStandardStream = "-";

std::string describe(const std::string& text, const std::string& value) {
    return value.empty() ? text : text + ": " + value;
}

std::string typeAndOffset(const marlock::ConversionReport& r) {
    char type[8];
    std::snprintf(type, sizeof type, "0x%02X", r.recordType);
    return std::string("the record of type ") + type + " at offset " + std::to_string(r.recordOffset);
}

// Why a conversion failed, in words a user understands; `destination` as
// the user would name it.
std::string failureMessage(const marlock::ConversionReport& r, const std::string& destination) {
    if (r.error) {
        std::string text = marlock::internalErrorMessage(*r.error);
        if (*r.error != marlock::InternalError::FileReading)
            return text + " (in " + typeAndOffset(r) + ")";
        if (r.reason.empty())
            return text + " (the file ends inside " + typeAndOffset(r) + ")";
        return text + " (cannot read the file in " + typeAndOffset(r) + ": " + r.reason + ")";
    }
    switch (r.result) {
    case CONVERT_CANNOT_OPEN_SOURCE:
        return describe("cannot open source", r.reason);
    case CONVERT_CANNOT_OPEN_DESTINATION:
        return describe("cannot write " + destination, r.reason);
    case CONVERT_NOT_AOMF:
        return "not an AOMF file (" + r.reason + ")";
    case CONVERT_UNHANDLED_RECORD: {
        char type[8];
        std::snprintf(type, sizeof type, "0x%02X", r.recordType);
        return std::string("unhandled record type ") + type + " at offset " +
               std::to_string(r.recordOffset);
    }
    }
    return "conversion failed";
}

bool succeeded(const marlock::ConversionReport& r) { return !r.error && r.result == CONVERT_OK; }

std::FILE* binary(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#endif
    return stream;
}

// One conversion of the command.
struct Job {
    std::string input;       // as named; "-" is standard input
    std::string destination; // as named; "-" is standard output
    std::string recorded;    // the path that its header and end records carry

    std::string inputName() const { return input == kStandardStream ? "standard input" : input; }
    std::string destinationName() const {
        return destination == kStandardStream ? "standard output"
                                              : "destination " + printable(destination);
    }
};

// The conversions that the options ask for. Empty, with `why` set, when they
// cannot all be carried out; nothing is converted then.
std::vector<Job> plan(const ConvertOptions& o, std::string& why, const Reporter& report) {
    std::vector<Job> jobs;
    if (o.recordedPath && o.inputs.size() != 1) {
        why = "--recorded-path names the path of a single output";
        return {};
    }
    PathPrefixMap prefixMap;
    for (const std::string& mapping : o.pathPrefixMaps)
        if (!prefixMap.add(mapping)) {
            why = "--path-prefix-map: " + printable(mapping) + " is not OLD=NEW";
            return {};
        }
    for (const std::string& input : o.inputs) {
        Job job{input, o.output, ""};
        if (job.destination.empty()) {
            if (input == kStandardStream) {
                why = "standard input has no name to name its output after: give -o";
                return {};
            }
            job.destination = defaultDestination(input);
            if (!o.directory.empty())
                job.destination = files::join(o.directory, files::fileNameOf(job.destination));
        }
        if (o.recordedPath)
            job.recorded = *o.recordedPath;
        else if (job.destination != kStandardStream)
            job.recorded = job.destination;
        else if (input != kStandardStream)
            job.recorded = defaultDestination(input); // the name the output would have had
        else {
            why = "from standard input to standard output: give the path to record with "
                  "--recorded-path";
            return {};
        }
        job.recorded = prefixMap.apply(job.recorded);
        // Refused before any file is converted, rather than failing one in
        // the middle of a batch.
        if (job.recorded.size() > marlock::kLongestRecordedPath) {
            why = "the path to record for " + printable(job.inputName()) + ", " +
                  printable(job.recorded) + ", is longer than " +
                  std::to_string(marlock::kLongestRecordedPath) +
                  " characters; --recorded-path or --path-prefix-map OLD=NEW records a "
                  "shorter one";
            return {};
        }
        jobs.push_back(job);
    }
    // Two inputs of one name would write one output twice, the second
    // silently replacing the first.
    std::map<std::string, const Job*> writers;
    for (const Job& job : jobs) {
        if (job.destination == kStandardStream)
            continue;
        const auto [other, fresh] = writers.emplace(files::identity(job.destination), &job);
        if (!fresh) {
            report.error(job.input, "its output " + printable(job.destination) +
                                        " is also the output of " + printable(other->second->input));
            why = "two inputs would be written to one output; nothing converted";
            return {};
        }
    }
    return jobs;
}

// Converts; reports the outcome of a conversion that has written its output
// where it belongs, or failed. Output to standard output whose reader has
// gone ends quietly, as a filter in a pipeline does.
bool finish(const Job& job, const marlock::ConversionReport& r, const Reporter& report) {
    if (job.destination == kStandardStream && r.result == CONVERT_CANNOT_OPEN_DESTINATION &&
        closedPipe(r.writeError))
        return false;
    if (!succeeded(r)) {
        report.error(job.inputName(), failureMessage(r, job.destinationName()));
        return false;
    }
    report.info(printable(job.inputName()) + " -> " + printable(job.destination));
    return true;
}

// A standard stream that is closed, or standard input that is a directory,
// cannot take part: said before anything is opened.
int unusableStream(std::FILE* stream, bool input) {
    const files::Status s = files::status(stream);
    if (s.kind == files::Kind::Missing)
        return s.error;
    return input && s.kind == files::Kind::Directory ? EISDIR : 0;
}

bool carryOut(const Job& job, bool keepPartial, const Reporter& report) {
    OutputFile output(job.destination);
    const auto cannotWrite = [&](const std::string& why) {
        report.error(job.inputName(), "cannot write " + output.name() + ": " + why);
        return false;
    };
    marlock::ConversionFiles conversion;
    conversion.recordedPath = job.recorded;
    // The source is looked at first, so that its faults are not blamed on
    // the destination.
    if (job.input == kStandardStream) {
        if (const int why = unusableStream(stdin, true)) {
            report.error(job.inputName(), describe("cannot open source", std::strerror(why)));
            return false;
        }
        conversion.sourceStream = binary(stdin);
    } else {
        const files::Status source = files::status(job.input);
        if (source.kind == files::Kind::Missing || source.kind == files::Kind::Directory) {
            const int why = source.kind == files::Kind::Directory ? EISDIR : source.error;
            report.error(job.inputName(), describe("cannot open source", std::strerror(why)));
            return false;
        }
        conversion.source = job.input;
    }
    std::string why;
    if (!output.prepare({job.input}, why))
        return cannotWrite(why);
    if (output.toStandardOutput())
        conversion.outputStream = binaryStandardOutput();
    else
        conversion.output = output.path();
    const marlock::ConversionReport r = marlock::convert(conversion);
    if (succeeded(r)) {
        if (!output.putInPlace(why))
            return cannotWrite(why);
        return finish(job, r, report);
    }
    finish(job, r, report);
    // Only a conversion that wrote records has something worth keeping.
    const bool wroteRecords = r.error || r.result == CONVERT_UNHANDLED_RECORD;
    if (keepPartial && wroteRecords && output.throughTemporary() && output.putInPlace(why))
        report.warning(job.inputName(), "partial output kept in " + printable(job.destination));
    return false;
}

} // namespace

std::string defaultDestination(const std::string& source) {
    const std::size_t nameStart = source.find_last_of("/\\") + 1; // npos + 1 == 0
    const std::size_t dot = source.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return source + ".abs";
    return source.substr(0, dot) + ".abs";
}

int runConvert(const ConvertOptions& options, const Reporter& report) {
    if (!options.directory.empty()) {
        const files::Status directory = files::status(options.directory);
        if (directory.kind == files::Kind::Missing)
            return usageError("--directory: " + printable(options.directory) + ": " +
                                  std::strerror(directory.error),
                              "convert");
        if (directory.kind != files::Kind::Directory)
            return usageError("--directory: " + printable(options.directory) + ": " +
                                  std::strerror(ENOTDIR),
                              "convert");
    }
    std::string why;
    const std::vector<Job> jobs = plan(options, why, report);
    if (jobs.empty())
        return usageError(why, "convert");
    int status = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs.size() > 1)
            report.progress("[" + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + "] " +
                            jobs[i].inputName());
        if (!carryOut(jobs[i], options.keepPartial, report))
            status = 1;
    }
    report.endProgress();
    return status;
}

Command addConvertCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* parser = marlock.add_subcommand(
        "convert", "Convert each AOMF file; by default FILE.aof becomes FILE.abs beside it");
    parser->add_option("FILE", options->inputs, "AOMF files to convert; - is standard input");
    CLI::Option* output =
        parser->add_option("-o,--output", options->output,
                           "Output file (one input only); - is standard output");
    // Checked when the command runs: the parser's own check would read the
    // name as UTF-8 on Windows.
    CLI::Option* directory =
        parser->add_option("-d,--directory", options->directory, "Put every output into DIR")
            ->type_name("DIR")
            ->excludes(output);
    parser->add_option("--recorded-path", options->recordedPath,
                       "The path that the output's header and end records carry (one input "
                       "only); by default the output's path as named");
    parser->add_option("--path-prefix-map", options->pathPrefixMaps,
                       "Record a path that begins with OLD with NEW in its place, as GCC's "
                       "-ffile-prefix-map; may be given more than once: the last that matches "
                       "is used")
        ->type_name("OLD=NEW")
        ->allow_extra_args(false);
    parser->add_flag("--force", options->force,
                     "Write to standard output even when it is a terminal");
    parser->add_flag("--keep-partial", options->keepPartial,
                     "Keep the output of a failed conversion, for diagnosis");
    addVerbosityFlags(*parser, verbosity);
    // The inputs share their vector with the command's files.
    auto files = std::shared_ptr<std::vector<std::string>>(options, &options->inputs);
    return {parser, files, [options, output, directory](const Reporter& report) {
                // An empty name (from an unset variable, say) names nothing.
                for (const CLI::Option* named : {output, directory})
                    if (named->count() > 0 && named->as<std::string>().empty())
                        return usageError(named->get_name() + ": an empty name names no file",
                                          "convert");
                if (options->inputs.empty())
                    return usageError("convert: name at least one file", "convert");
                if (!options->output.empty() && options->inputs.size() != 1)
                    return usageError("-o names the output of a single input; use -d for several",
                                      "convert");
                if (options->output == kStandardStream && !options->force &&
                    standardOutputIsTerminal())
                    return usageError("standard output is a terminal, where an OMF XA file would "
                                      "be garbage (--force writes it there)",
                                      "convert");
                return runConvert(*options, report);
            }};
}

} // namespace cli
