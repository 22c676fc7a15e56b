/*
 * Writes Motorola S-records as text into the sink's buffer. The constructor emits the S0 header at
 * once. write() hands bytes to DataLines, which cuts them into lines and passes each one to
 * dataRecord(); that writes an S1, S2 or S3 record and counts it. finish() must come last: it
 * writes the held partial line, then the count record, then the termination record, and flushes
 * the output.
 */
#include "SRecord.h"

#include <algorithm>
#include <cstring>

#include "HexDigits.h"

namespace format {

unsigned SRecordWriter::addressBytesFor(std::uint64_t end) {
    // Last address is end - 1: end 0x10000 fits 16 bits, so 2 bytes; end 0x10001 needs 3.
    return end <= 0x10000 ? 2 : end <= 0x1000000 ? 3 : 4;
}

SRecordWriter::SRecordWriter(ImageSink& sink, unsigned lineLength, unsigned addressBytes,
                             const std::string& header)
    : out_(sink), lines_(lineLength, 0), addressBytes_(addressBytes) {
    // The count byte covers the 2 address bytes, the text and the checksum, so at most 255 - 3 =
    // 252 text bytes fit.
    const std::size_t count = std::min<std::size_t>(header.size(), 252);
    record('0', 0, 2, reinterpret_cast<const std::uint8_t*>(header.data()), count);
}

//   S type count(1) address(2 to 4) data checksum(1), in hex
void SRecordWriter::record(char type, std::uint32_t address, unsigned addressBytes,
                           const std::uint8_t* data, std::size_t count) {
    // Reserves enough characters for one line: 'S', the type, two hex digits for each counted byte
    // and the count, and the line end.
    char* line = out_.room(4 + 2 * (1 + addressBytes + count + 1));
    char* at = line;
    *at++ = 'S';
    *at++ = type;
    // Counts address, data and checksum bytes: for example, an S1 record with 16 data bytes has 2
    // + 16 + 1 = 19 (0x13).
    const auto length = static_cast<std::uint8_t>(addressBytes + count + 1);
    unsigned sum = length;
    at = hexByte(at, length);
    // Most significant byte first: 0x1234 with 2 bytes gives 0x12, then 0x34.
    for (unsigned i = addressBytes; i-- > 0;) {
        const auto b = static_cast<std::uint8_t>(address >> (8 * i));
        sum += b;
        at = hexByte(at, b);
    }
    for (std::size_t i = 0; i < count; ++i)
        sum += data[i];
    at = hexDigits(at, data, count);
    // Only the low byte of the sum counts: 0x13 + 0x12 + 0x34 = 0x59 gives checksum 0xA6.
    at = hexByte(at, static_cast<std::uint8_t>(~sum));
    *at++ = '\n';
    out_.advance(static_cast<std::size_t>(at - line));
}

void SRecordWriter::dataRecord(std::uint64_t address, const std::uint8_t* bytes,
                               std::size_t count) {
    // 2, 3 or 4 address bytes give type '1', '2' or '3'.
    record(static_cast<char>('0' + addressBytes_ - 1), static_cast<std::uint32_t>(address),
           addressBytes_, bytes, count);
    ++records_;
}

void SRecordWriter::write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count) {
    lines_.write(address, bytes, count,
                 [this](std::uint64_t at, const std::uint8_t* line, std::size_t length) {
                     dataRecord(at, line, length);
                 });
}

void SRecordWriter::finish() {
    // Flushing before the count record makes the count include the last, partial line.
    lines_.flush([this](std::uint64_t at, const std::uint8_t* line, std::size_t length) {
        dataRecord(at, line, length);
    });
    // From 2^24 data records on, no count record is written.
    if (records_ <= 0xFFFF)
        record('5', static_cast<std::uint32_t>(records_), 2, nullptr, 0);
    else if (records_ <= 0xFFFFFF)
        record('6', static_cast<std::uint32_t>(records_), 3, nullptr, 0);
    // The termination record of S1, S2, S3 is S9, S8, S7: start address 0.
    record(static_cast<char>('0' + 11 - addressBytes_), 0, addressBytes_, nullptr, 0);
    // Nothing reaches the sink until this flush or until the buffer itself passes text on.
    out_.flush();
}

} // namespace format
