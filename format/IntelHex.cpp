/*
 * Turns bytes given in address order into Intel HEX text in the sink's blocks. write() passes the
 * bytes to lines_, which hands back lines of data with their addresses. dataRecord() puts an
 * extended linear address record before any line whose upper 16 address bits differ from upper_,
 * then writes the line's data record. finish() must follow the last write(): it takes the line
 * lines_ still holds, adds the end-of-file record and flushes the TextBuffer so that the sink gets
 * the rest.
 */
#include "IntelHex.h"

#include "HexDigits.h"

namespace format {

namespace {
enum class HexRecord : std::uint8_t {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedLinearAddress = 0x04,
};
} // namespace

IntelHexWriter::IntelHexWriter(ImageSink& sink, unsigned lineLength)
    : out_(sink), lines_(lineLength, 0x10000) {}

//   : count(1) address(2) type(1) data(count) checksum(1), in hex
void IntelHexWriter::record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                            std::size_t count) {
    // Each line has twelve characters of frame (colon, count, address, type, checksum, line end)
    // and two per data byte, so 16 data bytes need 44 characters, and room() fits them in one
    // block.
    char* line = out_.room(12 + 2 * count);
    char* at = line;
    *at++ = ':';
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
    at = hexByte(at, static_cast<std::uint8_t>(count));
    at = hexByte(at, static_cast<std::uint8_t>(address >> 8));
    at = hexByte(at, static_cast<std::uint8_t>(address));
    at = hexByte(at, type);
    for (std::size_t i = 0; i < count; ++i)
        sum += data[i];
    at = hexDigits(at, data, count);
    // The low byte of the negated sum makes all of the record's bytes add to zero modulo 256; the
    // end-of-file record, for example, sums to 1 and so ends in FF.
    at = hexByte(at, static_cast<std::uint8_t>(-sum));
    *at++ = '\n';
    out_.advance(static_cast<std::size_t>(at - line));
}

// A data record of `count` bytes at `address`, after the upper bits of the
// address where they change.
void IntelHexWriter::dataRecord(std::uint64_t address, const std::uint8_t* bytes,
                                std::size_t count) {
    const auto upper = static_cast<std::uint32_t>(address >> 16);
    // upper_ starts at 0, so no 04 record comes before data below 64 KiB. Address 0x12345 gives
    // upper 1, which writes the record :020000040001F9 and then a data record at 2345.
    if (upper != upper_) {
        const std::uint8_t bits[2] = {static_cast<std::uint8_t>(upper >> 8),
                                      static_cast<std::uint8_t>(upper)};
        record(static_cast<std::uint8_t>(HexRecord::ExtendedLinearAddress), 0, bits, 2);
        upper_ = upper;
    }
    record(static_cast<std::uint8_t>(HexRecord::Data), static_cast<std::uint16_t>(address), bytes,
           count);
}

void IntelHexWriter::write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count) {
    lines_.write(address, bytes, count,
                 [this](std::uint64_t at, const std::uint8_t* line, std::size_t length) {
                     dataRecord(at, line, length);
                 });
}

void IntelHexWriter::finish() {
    lines_.flush([this](std::uint64_t at, const std::uint8_t* line, std::size_t length) {
        dataRecord(at, line, length);
    });
    record(static_cast<std::uint8_t>(HexRecord::EndOfFile), 0, nullptr, 0);
    out_.flush();
}

} // namespace format
