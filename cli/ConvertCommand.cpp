#include "ConvertCommand.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Command.h"
#include "Conversion.h"
#include "Marlock.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace cli {
namespace {

std::string describe(const std::string& text, const char* value) {
    return value && *value ? text + ": " + value : text;
}

// Why a conversion failed, in words a user understands.
std::string failureMessage(const marlock::ConversionReport& r) {
    std::ostringstream text;
    if (r.error) {
        text << marlock::internalErrorMessage(*r.error) << " (in the record at offset "
             << r.recordOffset << ")";
        return text.str();
    }
    switch (r.result) {
    case CONVERT_CANNOT_OPEN_SOURCE:
        return describe("cannot open source", r.reason.c_str());
    case CONVERT_CANNOT_OPEN_DESTINATION:
        return describe("cannot write destination", r.reason.c_str());
    case CONVERT_NOT_AOMF:
        return "not an AOMF file (" + r.reason + ")";
    case CONVERT_UNHANDLED_RECORD: {
        char type[8];
        std::snprintf(type, sizeof type, "0x%02X", r.recordType);
        text << "unhandled record type " << type << " at offset " << r.recordOffset;
        return text.str();
    }
    }
    return "conversion failed";
}

// A new, empty file beside `destination`, so that the finished output can be
// renamed over it in one step. Returns an empty path when none can be made.
std::string makeTemporary(const std::string& destination) {
    fs::path dest(destination);
    fs::path dir = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
    std::string pattern = (dir / ("." + dest.filename().string() + ".XXXXXX")).string();
#if defined(_WIN32)
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern.substr(0, pattern.size() - 6) + std::to_string(_getpid()) +
                           "-" + std::to_string(attempt);
        if (std::FILE* f = std::fopen(name.c_str(), "wbx")) {
            std::fclose(f);
            return name;
        }
    }
    return std::string();
#else
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return std::string();
    // mkstemp makes the file private; the output gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return std::string(name.data());
#endif
}

std::string destinationFor(const std::string& input, const ConvertOptions& options) {
    if (!options.output.empty())
        return options.output;
    std::string dest = defaultDestination(input);
    if (!options.directory.empty())
        return (fs::path(options.directory) / fs::path(dest).filename()).string();
    return dest;
}

class Progress {
public:
    Progress(std::size_t total, const Reporter& report)
        : total_(total),
          shown_(total > 1 && report.verbosity != Verbosity::Quiet && isatty(fileno(stderr))) {}
    ~Progress() {
        if (shown_)
            std::fprintf(stderr, "\r\033[K");
    }
    void step(std::size_t done, const std::string& file) {
        if (shown_)
            std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total_, file.c_str());
    }

private:
    std::size_t total_;
    bool shown_;
};

// Converts one file; returns true on success.
// A destination that exists but is no regular file (a device, a pipe) is
// written in place: renaming a file over it would replace the device itself.
bool convertInPlace(const std::string& input, const std::string& destination,
                    const Reporter& report) {
    const marlock::ConversionReport r = marlock::convertFile(input, destination);
    if (r.error || r.result != CONVERT_OK) {
        report.error(input, failureMessage(r));
        return false;
    }
    report.info(input + " -> " + destination);
    return true;
}

#if defined(_WIN32)
// Devices such as NUL or COM1 have no file status on Windows; the system
// tells them by the kind of handle they open to.
bool isWindowsDevice(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}
#endif

bool convertOne(const std::string& input, const ConvertOptions& options, const Reporter& report) {
    const std::string destination = destinationFor(input, options);
    std::error_code unknown;
#if defined(_WIN32)
    // Windows refuses to open a directory as a file with "Permission denied";
    // name the real matter, as on other systems.
    if (fs::is_directory(input, unknown)) {
        report.error(input, describe("cannot open source", std::strerror(EISDIR)));
        return false;
    }
    if (isWindowsDevice(destination))
        return convertInPlace(input, destination, report);
#endif
    const fs::file_status existing = fs::status(destination, unknown);
    if (fs::exists(existing) && !fs::is_regular_file(existing) && !fs::is_directory(existing))
        return convertInPlace(input, destination, report);
    const std::string temporary = makeTemporary(destination);
    if (temporary.empty()) {
        // The temporary file is ours; what the user needs to know is that
        // the destination's directory cannot be written.
        const int why = errno;
        report.error(input, "cannot write destination " + destination + ": " + std::strerror(why));
        return false;
    }
    const marlock::ConversionReport r = marlock::convertFile(input, destination, temporary);
    std::error_code ignored;
    if (!r.error && r.result == CONVERT_OK) {
        fs::rename(temporary, destination, ignored);
        if (ignored) {
            report.error(input, "cannot write destination " + destination + ": " + ignored.message());
            fs::remove(temporary, ignored);
            return false;
        }
        report.info(input + " -> " + destination);
        return true;
    }
    report.error(input, failureMessage(r));
    // Only a conversion that wrote records has something worth keeping.
    const bool wroteRecords = r.error || r.result == CONVERT_UNHANDLED_RECORD;
    if (options.keepPartial && wroteRecords) {
        fs::rename(temporary, destination, ignored);
        if (!ignored) {
            report.warning(input, "partial output kept in " + destination);
            return false;
        }
    }
    fs::remove(temporary, ignored);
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
    Progress progress(options.inputs.size(), report);
    int status = 0;
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        progress.step(i + 1, options.inputs[i]);
        if (!convertOne(options.inputs[i], options, report))
            status = 1;
    }
    return status;
}

Command addConvertCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* parser = marlock.add_subcommand(
        "convert", "Convert each AOMF file; by default FILE.aof becomes FILE.abs beside it");
    parser->add_option("FILE", options->inputs, "AOMF files to convert");
    CLI::Option* output =
        parser->add_option("-o,--output", options->output, "Output file (one input only)");
    parser->add_option("-d,--directory", options->directory, "Put every output into DIR")
        ->check(CLI::ExistingDirectory)
        ->excludes(output);
    parser->add_flag("--keep-partial", options->keepPartial,
                     "Keep the output of a failed conversion, for diagnosis");
    addVerbosityFlags(*parser, verbosity);
    // The inputs share their vector with the command's files.
    auto files = std::shared_ptr<std::vector<std::string>>(options, &options->inputs);
    return {parser, files, [options](const Reporter& report) {
                if (options->inputs.empty())
                    return usageError("convert: name at least one file", "convert");
                if (!options->output.empty() && options->inputs.size() != 1)
                    return usageError("-o names the output of a single input; use -d for several",
                                      "convert");
                return runConvert(*options, report);
            }};
}

} // namespace cli
