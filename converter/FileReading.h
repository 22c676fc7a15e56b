// How every command reads a file (format/RecordReading.h): an OMF XA file by
// its length fields, an AOMF file as a conversion reads it. An AOMF file's
// records are read through format/AomfLayout.h and converted as they are
// read, the output thrown away, so that a command stops where a conversion
// stops, with the same error: a record of an unknown type, a field that
// cannot be translated, a record that the file ends inside. Past such a
// record, the records are read on, by their layouts, without a conversion.
#ifndef MARLOCK_FILE_READING_H
#define MARLOCK_FILE_READING_H

#include <memory>

#include "AomfLayout.h"
#include "InputReader.h"
#include "RecordConversion.h"
#include "RecordReading.h"
#include "RecordWriter.h"

namespace marlock {

class AomfReading : public format::RecordReading {
public:
    // Reads on from where `scanner` stands: the start of the file.
    explicit AomfReading(format::RecordScanner scanner);

    bool next(format::FramedRecord& record, format::RecordConsumer& consumer) override;
    const format::ScopeTracker& structure() const override { return state_.structure; }
    std::uint64_t offset() const override { return scanner_.offset(); }
    bool inPlace() const override { return scanner_.inPlace(); }

private:
    // How far the next record reaches: reads it without a conversion and
    // holds more of the file until all it reads is held. The record's end,
    // or none where it cannot be read; whether it is a record at all.
    format::aomf::Next reach(std::uint64_t& end, bool& whole);
    // Frames the record at the reading's offset: `size` bytes as read, or
    // by its length field.
    void frame(format::FramedRecord& record, std::size_t size, bool lastByteMissing);
    void frameByLength(format::FramedRecord& record);
    void read(format::FramedRecord& record, format::RecordConsumer& consumer);

    format::RecordScanner scanner_;
    CInputReader in_;
    format::aomf::State state_;
    COutputStream discarded_; // a conversion's output, which no one reads
    RecordConversion conversion_{discarded_};
    bool converting_ = true; // no record has stopped the conversion yet
    // Of the record just read, when it does not decode: what stopped it,
    // and whether the reading found the end of the file before.
    InternalError stop_ = InternalError::FileReading;
    bool readPastEnd_ = false;
    bool done_ = false;
    std::vector<std::uint8_t> lastRecord_; // a record one byte short, made whole
};

// The reading of `source`, in the format its first byte says; null, with
// why, when it is in neither format ("the file is empty", "neither an AOMF
// nor an OMF XA file (first byte 0x4C)"). The source's failures to read
// pass through.
std::unique_ptr<format::RecordReading> openReading(format::ByteSource& source, std::string& why);
// The same from where `scanner` stands: the start of its file.
std::unique_ptr<format::RecordReading> openReading(format::RecordScanner scanner,
                                                   std::string& why);
// A reading of the records of a file of `format` from where `scanner`
// stands on, as if the file began there: without what the records before
// leave (a conversion, the stored members, the module and scopes).
std::unique_ptr<format::RecordReading> readingFrom(format::RecordScanner scanner,
                                                   format::Format format);

} // namespace marlock

#endif
