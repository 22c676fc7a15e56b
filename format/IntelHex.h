// Intel HEX, as flash programmers and simulators read it: data records
// (type 00) of up to a line length of bytes, never across a 64 KiB line;
// an extended linear address record (04) with the upper 16 bits of the
// addresses that follow, before the first data record at or above 64 KiB
// and wherever those bits change; and the end-of-file record (01). Hex
// digits in uppercase, each record on a line of its own.
//
//   :LLAAAATT<data>CC   LL data bytes, AAAA the address's low 16 bits,
//                       CC the two's complement of the sum of the bytes
#ifndef MARLOCK_FORMAT_INTEL_HEX_H
#define MARLOCK_FORMAT_INTEL_HEX_H

#include <cstddef>
#include <cstdint>

#include "DataLines.h"
#include "ImageSink.h"

namespace format {

class IntelHexWriter {
public:
    static constexpr unsigned kLongestLine = DataLines::kLongest;

    // `lineLength`: data bytes per record, 1 to 255.
    IntelHexWriter(ImageSink& sink, unsigned lineLength);

    // Bytes at consecutive addresses from `address` on, below 2^32; calls
    // come in the order of their addresses.
    void write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count);
    // Ends the file with the end-of-file record.
    void finish();

private:
    void record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                std::size_t count);
    void dataRecord(std::uint64_t address, const std::uint8_t* bytes, std::size_t count);

    TextBuffer out_;
    DataLines lines_;
    std::uint32_t upper_ = 0; // the upper 16 bits the reader takes now
};

} // namespace format

#endif
