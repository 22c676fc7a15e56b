// The files that the inspecting commands read: a file named on the command
// line, or standard input.
#ifndef MARLOCK_CLI_INPUT_FILE_H
#define MARLOCK_CLI_INPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "RecordScanner.h"

namespace cli {

// A file named on the command line; "-" is standard input. Both are read
// as bytes, in binary mode on every system.
class InputFile : public format::ByteSource {
public:
    // Thrown by read() when the system fails to read: "cannot read: REASON".
    struct ReadError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The name that messages and headers give the file: its path, or
    // "standard input".
    const std::string& name() const { return name_; }
    bool isOpen() const { return file_ != nullptr; }
    // Why the file could not be opened: "cannot open: REASON".
    const std::string& openFailure() const { return openFailure_; }

    std::size_t read(std::uint8_t* to, std::size_t count) override;

private:
    std::string name_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string openFailure_;
};

} // namespace cli

#endif
