// What goes wrong while a command reads a file's records, said the same way
// by every command that reads them all (symbols, map, image): a record that
// does not decode ends the reading, with its offset and the reason; OMF XA
// records whose checksum is wrong are warned about, the first by its offset,
// and the reading goes on.
#ifndef MARLOCK_CLI_RECORD_READING_H
#define MARLOCK_CLI_RECORD_READING_H

#include <cstdint>
#include <string>

#include "InputFile.h"
#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "Report.h"

namespace cli {

class RecordReading {
public:
    RecordReading(const InputFile& input, format::Format format, const Reporter& report)
        : input_(input), format_(format), report_(report) {}

    // Whether the reading goes on after `record`, which `reason` says does
    // not decode, when it is not empty: false then, once reported.
    bool take(const format::FramedRecord& record, const std::string& reason);
    // The system failed to read the file: ends the reading.
    void failed(const std::string& why);
    // Whether the reading came to the end of the file.
    bool whole() const { return !failed_; }
    // Says how many checksums were wrong; returns the exit status of the
    // file: 0, or 1 when the reading did not come to the end.
    int finish();

private:
    void checksum(std::uint64_t offset, bool right, std::uint8_t found, std::uint8_t expected);

    const InputFile& input_;
    format::Format format_;
    const Reporter& report_;
    bool failed_ = false;
    std::uint64_t wrongChecksums_ = 0;
};

} // namespace cli

#endif
