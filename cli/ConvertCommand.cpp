#include "ConvertCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Command.h"
#include "Conversion.h"
#include "Files.h"
#include "Interrupt.h"
#include "OutputFile.h"
#include "PathPrefixMap.h"
#include "Marlock.h"
#include "Numbers.h"
#include "SystemPath.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace cli {
namespace {

static_assert(kMostJobs <= RemovedOnInterrupt::kMostFiles,
              "each conversion at once has its temporary file removed on an interruption");

const std::string kStandardStream = "-";

std::string describe(const std::string& text, const std::string& value) {
    return value.empty() ? text : text + ": " + value;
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

// The conversions that the options ask for, and whether one of them reads
// what another writes. Empty, with `why` set, when they cannot all be
// carried out; nothing is converted then.
std::vector<Job> plan(const ConvertOptions& o, bool& chained, std::string& why,
                      const Reporter& report) {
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
            job.destination = marlock::defaultDestination(input);
            if (!o.directory.empty())
                job.destination = files::join(o.directory, files::fileNameOf(job.destination));
        }
        if (o.recordedPath)
            job.recorded = *o.recordedPath;
        else if (job.destination != kStandardStream)
            job.recorded = job.destination;
        else if (input != kStandardStream)
            job.recorded = marlock::defaultDestination(input); // the name the output would have had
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
                  " bytes; --recorded-path or --path-prefix-map OLD=NEW records a "
                  "shorter one";
            return {};
        }
        jobs.push_back(job);
    }
    // Two inputs of one name would write one output twice, the second
    // silently replacing the first.
    std::map<std::string, const Job*> writers;
    files::Identities identities;
    for (const Job& job : jobs) {
        if (job.destination == kStandardStream)
            continue;
        const auto [other, fresh] = writers.emplace(identities.of(job.destination), &job);
        if (!fresh) {
            report.error(job.input, "its output " + printable(job.destination) +
                                        " is also the output of " + printable(other->second->input));
            why = "two inputs would be written to one output; nothing converted";
            return {};
        }
    }
    // A batch in which one job reads what another writes runs in the order
    // given, so that each conversion sees the files as it always has. Only
    // an output that exists already can be an input.
    if (jobs.size() > 1 && identities.existing() > 0)
        for (const Job& job : jobs)
            chained |= job.input != kStandardStream && writers.count(identities.of(job.input)) > 0;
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
        report.error(job.inputName(), marlock::failureText(r, job.destinationName()));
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

struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Opens a named source; null, with the system's reason, when it cannot be
// read: a directory, say, which some systems open.
File openSource(const std::string& path, int& why) {
    File source(openFile(path, "rb"));
    const files::Status s = source ? files::status(source.get()) : files::status(path);
    if (s.kind == files::Kind::Directory || !source) {
        why = s.kind == files::Kind::Directory ? EISDIR : errno ? errno : s.error;
        return nullptr;
    }
    // The conversion reads in blocks of its own.
    std::setvbuf(source.get(), nullptr, _IONBF, 0);
    return source;
}

bool carryOut(const Job& job, bool keepPartial, const Reporter& report) {
    OutputFile output(job.destination);
    const auto cannotWrite = [&](const std::string& why) {
        report.error(job.inputName(), "cannot write " + output.name() + ": " + why);
        return false;
    };
    marlock::ConversionFiles conversion;
    conversion.recordedPath = job.recorded;
    // Standard output that is closed is said to be so before the source is
    // opened, which would take its place.
    if (output.toStandardOutput())
        if (const int why = unusableStream(stdout, false))
            return cannotWrite(std::strerror(why));
    // The source is opened first, so that its faults are not blamed on the
    // destination.
    File source;
    if (job.input == kStandardStream) {
        if (const int why = unusableStream(stdin, true)) {
            report.error(job.inputName(), describe("cannot open source", std::strerror(why)));
            return false;
        }
        conversion.sourceStream = binary(stdin);
    } else {
        int why = 0;
        source = openSource(job.input, why);
        if (!source) {
            report.error(job.inputName(), describe("cannot open source", std::strerror(why)));
            return false;
        }
        conversion.sourceStream = source.get();
    }
    std::string why;
    if (!output.prepare({job.input}, why))
        return cannotWrite(why);
    if (output.toStandardOutput()) {
        conversion.outputStream = binaryStandardOutput();
    } else if (const int error = output.open(OutputFile::Buffering::Unbuffered)) {
        return cannotWrite(std::strerror(error));
    } else {
        conversion.outputStream = output.stream();
    }
    marlock::ConversionReport r = marlock::convert(conversion);
    source.reset();
    if (!output.toStandardOutput()) {
        // What the system reports only as the file is closed (a full disk
        // on a network file system) fails the conversion too.
        const int error = output.close();
        if (error != 0 && succeeded(r)) {
            r.result = CONVERT_CANNOT_OPEN_DESTINATION;
            r.reason = std::strerror(error);
        }
    }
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


namespace {

void showProgress(const std::vector<Job>& jobs, std::size_t i, const Reporter& report) {
    if (jobs.size() > 1)
        report.progress("[" + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + "] " +
                        jobs[i].inputName());
}

int convertInOrder(const std::vector<Job>& jobs, bool keepPartial, const Reporter& report) {
    int status = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        showProgress(jobs, i, report);
        if (!carryOut(jobs[i], keepPartial, report))
            status = 1;
    }
    return status;
}

// The conversions of a batch on several threads: what each said, kept
// until the messages of all before it have been shown.
class ParallelBatch {
public:
    ParallelBatch(const std::vector<Job>& jobs, bool keepPartial, const Reporter& report)
        : jobs_(jobs), keepPartial_(keepPartial), report_(report), converted_(jobs.size()) {}

    // Converts the next job that no thread has taken; false when none is
    // left.
    bool convertNext() {
        const std::size_t i = next_++;
        if (i >= jobs_.size())
            return false;
        std::vector<std::string> messages;
        const bool succeeded = carryOut(jobs_[i], keepPartial_, report_.holdingIn(messages));
        const std::lock_guard<std::mutex> guard(lock_);
        converted_[i] = {std::move(messages), true, succeeded};
        if (waiting_)
            finished_.notify_one();
        return true;
    }

    // Shows the progress and the messages of the conversions finished in
    // order since the last call, then the progress of the next; with `all`,
    // waits for every one.
    void show(bool all) {
        std::unique_lock<std::mutex> guard(lock_);
        while (shown_ < jobs_.size()) {
            if (!converted_[shown_].done) {
                if (!all)
                    break;
                waiting_ = true;
                finished_.wait(guard, [&] { return converted_[shown_].done; });
                waiting_ = false;
            }
            Converted job = std::move(converted_[shown_]);
            guard.unlock();
            showProgress(jobs_, shown_++, report_);
            report_.show(job.messages);
            if (!job.succeeded)
                status_ = 1;
            guard.lock();
        }
        if (shown_ < jobs_.size())
            showProgress(jobs_, shown_, report_);
    }

    int status() const { return status_; }

private:
    struct Converted {
        std::vector<std::string> messages;
        bool done = false;
        bool succeeded = false;
    };

    const std::vector<Job>& jobs_;
    const bool keepPartial_;
    const Reporter& report_;
    std::atomic<std::size_t> next_{0};
    std::mutex lock_;
    std::condition_variable finished_;
    bool waiting_ = false; // the main thread waits for a conversion to finish
    std::vector<Converted> converted_;
    std::size_t shown_ = 0; // of the main thread
    int status_ = 0;
};

// Converts on `threads` threads, the main one among them, each taking the
// next job as it is free; the main thread shows the progress and each
// conversion's messages in the order of the jobs, as a batch converted in
// order shows them.
int convertAtOnce(const std::vector<Job>& jobs, unsigned threads, bool keepPartial,
                  const Reporter& report) {
    ParallelBatch batch(jobs, keepPartial, report);
    std::vector<std::thread> workers;
    try {
        while (workers.size() + 1 < threads)
            workers.emplace_back([&batch] {
                while (batch.convertNext()) {
                }
            });
    } catch (const std::system_error&) {
        // The system will not start another thread: those there are do.
    }
    batch.show(false);
    while (batch.convertNext())
        batch.show(false);
    batch.show(true);
    for (std::thread& worker : workers)
        worker.join();
    return batch.status();
}

} // namespace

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
    bool chained = false;
    const std::vector<Job> jobs = plan(options, chained, why, report);
    if (jobs.empty())
        return usageError(why, "convert");
#if defined(__GLIBC__)
    // Each conversion takes and gives back the same buffers, some 200 KiB:
    // freed at the top of the heap, they would go back to the system after
    // every file, only to be taken again for the next.
    if (jobs.size() > 1)
        mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(options.jobs, jobs.size()));
    const int status = threads > 1 && !chained
                           ? convertAtOnce(jobs, threads, options.keepPartial, report)
                           : convertInOrder(jobs, options.keepPartial, report);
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
    auto jobs = std::make_shared<std::string>();
    CLI::Option* jobsOption =
        parser->add_option("-j,--jobs", *jobs,
                           "Convert N files at once (default: one per processor; 1: one after "
                           "another); messages come in the order of the files all the same")
            ->type_name("N");
    addVerbosityFlags(*parser, verbosity);
    // The inputs share their vector with the command's files.
    auto files = std::shared_ptr<std::vector<std::string>>(options, &options->inputs);
    return {parser, files, [options, output, directory, jobs, jobsOption](const Reporter& report) {
                // An empty name (from an unset variable, say) names nothing.
                for (const CLI::Option* named : {output, directory})
                    if (named->count() > 0 && named->as<std::string>().empty())
                        return usageError(named->get_name() + ": an empty name names no file",
                                          "convert");
                if (options->inputs.empty())
                    return usageError("convert: name at least one file", "convert");
                std::uint64_t count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostJobs);
                if (jobsOption->count() > 0 && (!parseNumber(*jobs, kMostJobs, count) || count == 0))
                    return usageError("-j: " + printable(*jobs) +
                                          " is not a number of conversions at once (1 to " +
                                          std::to_string(kMostJobs) + ")",
                                      "convert");
                options->jobs = static_cast<unsigned>(count);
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
