/*
 * Formats read errors, works out a record's expected checksum and judges it, and drives a reading
 * to its end; readAll stops at the first record that does not decode but only remembers the first
 * wrong checksum and reads on.
 */
#include "RecordReading.h"

#include "Text.h"

namespace format {

std::string readErrorText(const ReadError& error, Format format) {
    std::string text = "offset " + std::to_string(error.offset) + ": ";
    if (error.type >= 0) {
        const auto type = static_cast<std::uint8_t>(error.type);
        text += "record " + hex(type) + " (" + recordTypeName(type, format) + ") ";
    }
    return text + error.reason;
}

// AOMF records sum to 0 with their checksum; the checksum of an OMF XA
// record is the plain sum of the bytes before it.
std::uint8_t expectedChecksum(const FramedRecord& record, Format format) {
    const std::uint8_t sum = record.plainSum();
    // For AOMF, a sum of 0xD6 gives 0x2A, so the record and its checksum add up to 0 mod 256; a
    // sum of 0 gives 0x100, which the cast makes 0.
    return format == Format::Aomf ? static_cast<std::uint8_t>(0x100 - sum) : sum;
}

void RecordReading::judgeChecksum(const FramedRecord& record) {
    checksumRight_ = true;
    expectedChecksum_ = 0;
    // With no checksum byte to judge, the record counts as right, with an expected value of 0.
    if (record.truncated || record.body.empty() || record.lastByteMissing)
        return;
    expectedChecksum_ = format::expectedChecksum(record, format_);
    checksumRight_ = record.body.back() == expectedChecksum_;
}

std::optional<ReadError> readAll(RecordReading& reading, RecordConsumer& consumer,
                                 bool ignoreChecksums) {
    std::optional<ReadError> error;
    FramedRecord r;
    while (reading.next(r, consumer)) {
        if (!reading.fault().empty())
            return error ? error : ReadError{r.offset, r.type, "does not decode: " + reading.fault()};
        if (!error && !ignoreChecksums && !reading.checksumRight())
            error = ReadError{r.offset, r.type,
                              "has a wrong checksum " + hex(r.body.back()) + ", expected " +
                                  hex(reading.expectedChecksum())};
    }
    return error ? error : reading.incomplete();
}

} // namespace format
