// The one way every command reads a file of either format: record by record,
// an AOMF file as a conversion reads it (converter/FileReading.h) and an OMF
// XA file by its length fields (OmfReading.h). Each record is handed to a
// RecordConsumer: its frame, then its fields as the decoder reads them, then
// the module and scopes that stand after it. What is wrong comes back as a
// value: with the record, why it does not decode or where a conversion
// stops at it; with the file, why it was not read whole.
#ifndef MARLOCK_FORMAT_RECORD_READING_H
#define MARLOCK_FORMAT_RECORD_READING_H

#include <cstdint>
#include <optional>
#include <string>

#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "ScopeTracker.h"

namespace format {

// "offset 12: record 0x72 (symbols) does not decode: symbol kind 0x02 is
// not converted", "offset 614: the file ends inside module \"DELAY\"".
std::string readErrorText(const ReadError& error, Format format);

class RecordReading {
public:
    virtual ~RecordReading() = default;

    Format format() const { return format_; }
    // Reads the next record into `consumer`, and `record` its frame, valid
    // until the next call; false when there is none: at the end of the
    // file, or where the reading stops short of it (incomplete() says why).
    virtual bool next(FramedRecord& record, RecordConsumer& consumer) = 0;
    // Why the record just read does not decode, or why a conversion stops
    // at it ("symbol kind 0x02 is not converted"); empty when it decodes.
    // The reading goes on past it by its length field, for a command that
    // shows every record; the others stop there.
    const std::string& fault() const { return fault_; }
    // Whether the record's checksum is the one its bytes call for (AOMF: the
    // record sums to 0; OMF XA: the plain sum of the bytes before it), and
    // that one. A record that is cut short has none to judge.
    bool checksumRight() const { return checksumRight_; }
    std::uint8_t expectedChecksum() const { return expectedChecksum_; }
    // A note on the record that does not stop the reading: an AOMF record
    // read by its fields whose length field says otherwise.
    const std::string& note() const { return note_; }
    // The module and scopes that stand after the records read so far.
    virtual const ScopeTracker& structure() const = 0;
    // Once next() is false: nothing when the whole file was read, else
    // where and why it was not: the record it stops at, the end record an
    // OMF XA file lacks, the module an AOMF file leaves open.
    const std::optional<ReadError>& incomplete() const { return incomplete_; }
    // The bytes read so far; the file's size once next() is false.
    virtual std::uint64_t offset() const = 0;
    // Whether records lie where the source keeps all its bytes, so that
    // the spans of their fields stay valid as long as the source, not only
    // until the next record.
    virtual bool inPlace() const = 0;

protected:
    explicit RecordReading(Format format) : format_(format) {}

    // Judges the checksum of `record` as read.
    void judgeChecksum(const FramedRecord& record);

    Format format_;
    std::string fault_;
    bool checksumRight_ = true;
    std::uint8_t expectedChecksum_ = 0;
    std::string note_;
    std::optional<ReadError> incomplete_;
};

// The checksum a record's bytes call for in `format`.
std::uint8_t expectedChecksum(const FramedRecord& record, Format format);

// Reads every record into `consumer`, to the end of the file or to the
// first record that does not decode. Returns nothing when the whole file
// was read, else the first thing wrong: the record it stops at, what the
// file as a whole lacks, or (unless `ignoreChecksums`) the first record
// whose checksum is wrong.
std::optional<ReadError> readAll(RecordReading& reading, RecordConsumer& consumer,
                                 bool ignoreChecksums = false);

} // namespace format

#endif
