// The files that the inspecting commands read: a file named on the command
// line, or standard input. They are read in blocks, so that memory does not
// grow with the file; a command that keeps the bytes of most records anyway
// (image) has a regular file mapped into memory where the system allows it,
// and reads the records where they lie.
#ifndef MARLOCK_CLI_INPUT_FILE_H
#define MARLOCK_CLI_INPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "Report.h"

namespace cli {

// A file named on the command line; "-" is standard input. Both are read
// as bytes, in binary mode on every system.
class InputFile : public format::ByteSource {
public:
    // Thrown by readSome() when the system fails to read: "cannot read: REASON".
    struct ReadError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    enum class Reading { InBlocks, Mapped };

    explicit InputFile(const std::string& path, Reading reading = Reading::InBlocks);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The name that messages and headers give the file: its path, or
    // "standard input".
    const std::string& name() const { return name_; }
    bool isOpen() const { return file_ != nullptr; }
    // Why the file could not be opened: "cannot open: REASON".
    const std::string& openFailure() const { return openFailure_; }

    std::size_t readSome(std::uint8_t* to, std::size_t count) override;
    bool whole(format::ByteSpan& all) override;
    // A mapped file, or a regular one that is read, can be read again; a
    // pipe or a terminal cannot.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) override;

private:
    void map(bool whole);
    void findStart();

    std::string name_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string openFailure_;
    void* mapping_ = nullptr; // the whole file, when it is mapped
    std::size_t mappedSize_ = 0;
    bool mapped_ = false;
    bool regular_ = false;
    std::uint64_t start_ = 0; // where the bytes begin in the file: standard input may be
                              // open on a file at another place than its start
};

} // namespace cli

#endif
