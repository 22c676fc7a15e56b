#include "SRecord.h"

#include <algorithm>
#include <cstring>

#include "HexDigits.h"

namespace format {

unsigned SRecordWriter::addressBytesFor(std::uint64_t end) {
    return end <= 0x10000 ? 2 : end <= 0x1000000 ? 3 : 4;
}

SRecordWriter::SRecordWriter(ImageSink& sink, unsigned lineLength, unsigned addressBytes,
                             const std::string& header)
    : out_(sink), lineLength_(lineLength), addressBytes_(addressBytes) {
    const std::size_t count = std::min<std::size_t>(header.size(), 252);
    record('0', 0, 2, reinterpret_cast<const std::uint8_t*>(header.data()), count);
}

//   S type count(1) address(2 to 4) data checksum(1), in hex
void SRecordWriter::record(char type, std::uint32_t address, unsigned addressBytes,
                           const std::uint8_t* data, std::size_t count) {
    char* line = out_.room(4 + 2 * (1 + addressBytes + count + 1));
    char* at = line;
    *at++ = 'S';
    *at++ = type;
    const auto length = static_cast<std::uint8_t>(addressBytes + count + 1);
    unsigned sum = length;
    at = hexByte(at, length);
    for (unsigned i = addressBytes; i-- > 0;) {
        const auto b = static_cast<std::uint8_t>(address >> (8 * i));
        sum += b;
        at = hexByte(at, b);
    }
    for (std::size_t i = 0; i < count; ++i)
        sum += data[i];
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        at = hexBlock(at, data + i);
    for (; i + 4 <= count; i += 4)
        at = hexWord(at, data + i);
    for (; i < count; ++i)
        at = hexByte(at, data[i]);
    at = hexByte(at, static_cast<std::uint8_t>(~sum));
    *at++ = '\n';
    out_.advance(static_cast<std::size_t>(at - line));
}

void SRecordWriter::flushLine() {
    if (lineCount_ == 0)
        return;
    record(static_cast<char>('0' + addressBytes_ - 1), static_cast<std::uint32_t>(lineStart_),
           addressBytes_, line_, lineCount_);
    ++records_;
    lineCount_ = 0;
}

void SRecordWriter::write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        if (lineCount_ > 0 && address != lineStart_ + lineCount_)
            flushLine();
        if (lineCount_ == 0)
            lineStart_ = address;
        const std::size_t take = std::min<std::size_t>(lineLength_ - lineCount_, count);
        std::memcpy(line_ + lineCount_, bytes, take);
        lineCount_ += take;
        if (lineCount_ == lineLength_)
            flushLine();
        address += take;
        bytes += take;
        count -= take;
    }
}

void SRecordWriter::finish() {
    flushLine();
    if (records_ <= 0xFFFF)
        record('5', static_cast<std::uint32_t>(records_), 2, nullptr, 0);
    else if (records_ <= 0xFFFFFF)
        record('6', static_cast<std::uint32_t>(records_), 3, nullptr, 0);
    // The termination record of S1, S2, S3 is S9, S8, S7: start address 0.
    record(static_cast<char>('0' + 11 - addressBytes_), 0, addressBytes_, nullptr, 0);
    out_.flush();
}

} // namespace format
