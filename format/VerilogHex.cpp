/*
 * Writes bytes as a Verilog memory file. write hands each run to DataLines, which cuts it into
 * lines of the configured length and calls line for each one. finish flushes the last partial line
 * and then the sink. line reserves room in the TextBuffer, writes the line and commits exactly the
 * characters it wrote.
 */
#include "VerilogHex.h"

#include "HexDigits.h"

namespace format {

VerilogHexWriter::VerilogHexWriter(ImageSink& sink, unsigned lineLength)
    : out_(sink), lines_(lineLength, 0) {}

void VerilogHexWriter::line(std::uint64_t address, const std::uint8_t* bytes,
                            std::size_t count) {
    // The 10 covers '@', the eight address digits and a newline, and each byte takes three
    // characters: two digits and a separator.
    char* text = out_.room(10 + 3 * count);
    char* at = text;
    // An address record comes before the first line and before any line that does not start where
    // the last one ended (next_). For example, 16-byte lines at 0x120 and 0x130 share one record.
    if (!started_ || address != next_) {
        *at++ = '@';
        for (int shift = 24; shift >= 0; shift -= 8)
            at = hexByte(at, static_cast<std::uint8_t>(address >> shift));
        *at++ = '\n';
    }
    for (std::size_t i = 0; i < count; ++i) {
        at = hexByte(at, bytes[i]);
        *at++ = i + 1 < count ? ' ' : '\n';
    }
    out_.advance(static_cast<std::size_t>(at - text));
    next_ = address + count;
    started_ = true;
}

void VerilogHexWriter::write(std::uint64_t address, const std::uint8_t* bytes,
                             std::size_t count) {
    lines_.write(address, bytes, count,
                 [this](std::uint64_t at, const std::uint8_t* data, std::size_t length) {
                     line(at, data, length);
                 });
}

void VerilogHexWriter::finish() {
    lines_.flush([this](std::uint64_t at, const std::uint8_t* data, std::size_t length) {
        line(at, data, length);
    });
    out_.flush();
}

} // namespace format
