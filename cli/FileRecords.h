// How every inspecting command reads a file named on its command line: the
// reading of converter/FileReading.h (an AOMF file as a conversion reads
// it), with what goes wrong said the same way by each, as
// "offset N: ..." after the file's name.
//
// Anything short of the whole file fails it: a record that does not decode
// or that a conversion stops at (named, with the reason), a file cut short
// inside or between records, a wrong checksum (unless they are taken as
// they are, and then warned of). symbols, map and image stop at the first
// record that does not decode; dump goes on past it, the first named and
// the rest counted. What the reading goes on past is warned about, the
// first of each sort by its offset and the rest counted.
#ifndef MARLOCK_CLI_FILE_RECORDS_H
#define MARLOCK_CLI_FILE_RECORDS_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "InputFile.h"
#include "RecordReading.h"
#include "Report.h"

namespace cli {

class FileRecords {
public:
    enum class Checksums { Refuse, Warn };
    // Whether the reading stops at the first record that does not decode.
    enum class Faults { Stop, GoOn };

    FileRecords(InputFile& input, const Reporter& report, Checksums checksums,
                Faults faults = Faults::Stop)
        : input_(input), report_(report), checksums_(checksums), faults_(faults) {}

    // What is said, last, of checksums that were refused.
    void sayOfRefusedChecksums(std::string text) { refusal_ = std::move(text); }

    // Opens the reading of the file; false, once said why, when the file
    // cannot be read or is in neither format.
    bool open();
    format::Format format() const { return reading_->format(); }
    const format::RecordReading& reading() const { return *reading_; }

    // Reads the next record into `consumer`; false at the end of the file,
    // or where the reading stops short of it. record() is its frame.
    bool next(format::RecordConsumer& consumer);
    // Says what is wrong with the record just read, for a command that
    // shows it (a dump that leaves a record out is not failed by it);
    // false when the reading stops there.
    bool judge();
    // next() and judge() in one.
    bool read(format::RecordConsumer& consumer) { return next(consumer) && judge(); }
    const format::FramedRecord& record() const { return record_; }
    // Whether the whole file was read, and if not, where and why not:
    // "offset N: ...".
    bool whole() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // Says how many more of each sort there were; returns the exit status
    // of the file: 0, or 1 when it was not read whole or had a fault.
    int finish();

private:
    enum Sort { Fault, Checksum, Note, kSorts };
    void say(Sort sort, const std::string& text);
    void stop(const std::string& text);

    InputFile& input_;
    const Reporter& report_;
    Checksums checksums_;
    Faults faults_;
    std::unique_ptr<format::RecordReading> reading_;
    format::FramedRecord record_;
    std::string failure_;
    bool stopped_ = false;
    std::string refusal_ =
        "records with a wrong checksum fail the file (--ignore-checksums takes them as they are)";
    std::uint64_t counts_[kSorts] = {};
};

} // namespace cli

#endif
