// The reading of an OMF XA file (RecordReading.h): its records framed by
// their length fields and decoded by the OMF XA decoder, the structure of
// its scope records followed by ScopeTracker. The file is whole when it
// ends with an end record 0x04.
#ifndef MARLOCK_FORMAT_OMF_READING_H
#define MARLOCK_FORMAT_OMF_READING_H

#include <utility>

#include "RecordReading.h"
#include "RecordScanner.h"
#include "ScopeTracker.h"

namespace format {

class OmfReading : public RecordReading {
public:
    // Reads on from where `scanner` stands.
    explicit OmfReading(RecordScanner scanner)
        : RecordReading(Format::Omf), scanner_(std::move(scanner)) {}

    bool next(FramedRecord& record, RecordConsumer& consumer) override;
    const ScopeTracker& structure() const override { return structure_; }
    std::uint64_t offset() const override { return scanner_.offset(); }
    bool inPlace() const override { return scanner_.inPlace(); }

private:
    RecordScanner scanner_;
    ScopeTracker structure_;
    std::uint64_t records_ = 0;
    bool ended_ = false;    // the latest record is an end record
    bool stopped_ = false;  // a record is cut short: nothing follows it
};

} // namespace format

#endif
