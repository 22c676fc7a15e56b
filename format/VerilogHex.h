// Verilog memory files, as $readmemh reads them and objcopy -O verilog
// writes them: "@" and the address, in eight hex digits, wherever the
// addresses stop following each other, then the bytes in hex, apart by a
// space, up to a line's length a line.
//
//   @00000120
//   99 08 04 00 00 00 08 90 39 99 18 01 F4 C5 00 60
#ifndef MARLOCK_FORMAT_VERILOG_HEX_H
#define MARLOCK_FORMAT_VERILOG_HEX_H

#include <cstddef>
#include <cstdint>

#include "DataLines.h"
#include "ImageSink.h"

namespace format {

class VerilogHexWriter {
public:
    static constexpr unsigned kLongestLine = DataLines::kLongest;

    // `lineLength`: bytes per line, 1 to 255.
    VerilogHexWriter(ImageSink& sink, unsigned lineLength);

    // Bytes at consecutive addresses from `address` on, below 2^32; calls
    // come in the order of their addresses.
    void write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count);
    void finish();

private:
    void line(std::uint64_t address, const std::uint8_t* bytes, std::size_t count);

    TextBuffer out_;
    DataLines lines_;
    std::uint64_t next_ = 0;  // the address after the last line's
    bool started_ = false;
};

} // namespace format

#endif
