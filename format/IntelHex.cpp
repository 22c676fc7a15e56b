#include "IntelHex.h"

#include <algorithm>
#include <cstring>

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
    : out_(sink), lineLength_(lineLength) {}

//   : count(1) address(2) type(1) data(count) checksum(1), in hex
void IntelHexWriter::record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                            std::size_t count) {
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
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        at = hexBlock(at, data + i);
    for (; i + 4 <= count; i += 4)
        at = hexWord(at, data + i);
    for (; i < count; ++i)
        at = hexByte(at, data[i]);
    at = hexByte(at, static_cast<std::uint8_t>(-sum));
    *at++ = '\n';
    out_.advance(static_cast<std::size_t>(at - line));
}

// A data record of `count` bytes at `address`, after the upper bits of the
// address where they change.
void IntelHexWriter::dataRecord(std::uint64_t address, const std::uint8_t* bytes,
                                std::size_t count) {
    const auto upper = static_cast<std::uint32_t>(address >> 16);
    if (upper != upper_) {
        const std::uint8_t bits[2] = {static_cast<std::uint8_t>(upper >> 8),
                                      static_cast<std::uint8_t>(upper)};
        record(static_cast<std::uint8_t>(HexRecord::ExtendedLinearAddress), 0, bits, 2);
        upper_ = upper;
    }
    record(static_cast<std::uint8_t>(HexRecord::Data), static_cast<std::uint16_t>(address), bytes,
           count);
}

void IntelHexWriter::flushLine() {
    if (lineCount_ == 0)
        return;
    dataRecord(lineStart_, line_, lineCount_);
    lineCount_ = 0;
}

void IntelHexWriter::write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        // A line goes on where the last one stopped, until it is full or
        // would cross into the next 64 KiB.
        if (lineCount_ > 0 && address != lineStart_ + lineCount_)
            flushLine();
        if (lineCount_ == 0)
            lineStart_ = address;
        const std::size_t toLine = 0x10000 - (lineStart_ & 0xFFFF);
        const std::size_t room = std::min<std::size_t>(lineLength_, toLine) - lineCount_;
        // A whole line of the caller's bytes is written from where they lie.
        if (lineCount_ == 0 && count >= room) {
            dataRecord(address, bytes, room);
            address += room;
            bytes += room;
            count -= room;
            continue;
        }
        const std::size_t take = std::min(room, count);
        std::memcpy(line_ + lineCount_, bytes, take);
        lineCount_ += take;
        if (take == room)
            flushLine();
        address += take;
        bytes += take;
        count -= take;
    }
}

void IntelHexWriter::finish() {
    flushLine();
    record(static_cast<std::uint8_t>(HexRecord::EndOfFile), 0, nullptr, 0);
    out_.flush();
}

} // namespace format
