// What goes wrong while a command reads a file's records, said the same way
// by every command that reads them all (symbols, map, image): a record that
// does not decode ends the reading, with its offset and the reason. What
// the reading goes on past is warned about, the first of each sort by its
// offset and the rest counted: a record of an unknown type, an OMF XA
// checksum that is wrong (or, for a command that refuses them, an error),
// an AOMF record read by its fields whose length field says otherwise, a
// last record without its checksum.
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
    enum class Checksums { Warn, Refuse };

    RecordReading(const InputFile& input, format::Format format, const Reporter& report,
                  Checksums checksums = Checksums::Warn)
        : input_(input), format_(format), report_(report), checksums_(checksums) {}

    // Whether the reading goes on after `record`, which `reason` says does
    // not decode, when it is not empty: false then, once reported.
    bool take(const format::FramedRecord& record, const std::string& reason);
    // The system failed to read the file: ends the reading.
    void failed(const std::string& why);
    // Whether the reading came to the end of the file.
    bool whole() const { return !failed_; }
    // Where and why the reading stopped, when it did: "offset N: ...".
    const std::string& failure() const { return failure_; }
    // Says how many of each sort there were; returns the exit status of the
    // file: 0, or 1 when the reading did not come to the end or a checksum
    // was refused.
    int finish();

private:
    enum Sort { Unknown, Checksum, Length, LastByte, kSorts };
    void note(Sort sort, std::uint64_t offset, const std::string& text);

    const InputFile& input_;
    format::Format format_;
    const Reporter& report_;
    Checksums checksums_;
    bool failed_ = false;
    std::string failure_;
    std::uint64_t counts_[kSorts] = {};
};

} // namespace cli

#endif
