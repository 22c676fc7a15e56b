// Where a command writes one output, so that nothing is lost or overwritten
// by surprise: standard output ("-"); a device or a pipe, written in place;
// or, for any other path, a hidden temporary file beside the file the path
// names (through symbolic links), which takes that file's place only once
// the output is whole. A failed or interrupted command leaves the file as
// it was.
#ifndef MARLOCK_CLI_OUTPUT_FILE_H
#define MARLOCK_CLI_OUTPUT_FILE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Files.h"

namespace cli {

class OutputFile {
public:
    explicit OutputFile(std::string destination) : destination_(std::move(destination)) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Looks at the destination and makes the temporary file. False, with
    // `why`, when the output cannot go there: a directory, a path that
    // cannot be looked at, no room for a file beside it, or one of the files
    // `sources` ("-": standard input), which the output would replace.
    bool prepare(const std::vector<std::string>& sources, std::string& why);

    bool toStandardOutput() const { return destination_ == "-"; }
    // Whether the output goes to a temporary file first.
    bool throughTemporary() const { return temporary_ != nullptr; }
    // "standard output" or "destination NAME", as messages name it.
    std::string name() const;

    // Puts what was written in the destination's place; false, with `why`,
    // when that fails. Nothing to do for standard output or a device.
    bool putInPlace(std::string& why);

    // After prepare(): opens the output for writing, buffered for many
    // small writes or unbuffered for a writer of large blocks; returns 0 or
    // the system's error.
    enum class Buffering { Buffered, Unbuffered };
    int open(Buffering buffering = Buffering::Buffered);
    // The output opened, for a writer of its own (a conversion).
    std::FILE* stream() const { return stream_; }
    // Writes `size` bytes; false once a write has failed, which finish()
    // then reports.
    bool write(const void* bytes, std::size_t size);
    // Writes what is buffered and closes the output (but standard output).
    // Returns 0, or the system's error of the first write or close that
    // failed.
    int close();
    // close(), then putInPlace(): returns 0, or the system's error of the
    // first write, close or replacement that failed.
    int finish();

private:
    std::string destination_;
    std::string device_; // a device or a pipe named, written in place
    std::unique_ptr<files::Temporary> temporary_;
    static constexpr std::size_t kBufferSize = 1 << 20;
    std::unique_ptr<char[]> buffer_; // outlives the stream's use of it
    std::FILE* stream_ = nullptr;
    int writeError_ = 0;
};

// Standard output in binary mode on every system.
std::FILE* binaryStandardOutput();

// Whether standard output is a terminal, where binary output would be
// garbage on the screen.
bool standardOutputIsTerminal();

} // namespace cli

#endif
