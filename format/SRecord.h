// Motorola S-records, as flash programmers and simulators read them: a
// header record S0 holding a text; data records S1, S2 or S3, with 16-,
// 24- or 32-bit addresses; a count record S5 of the data records (S6 from
// 65,536 on, none from 2^24 on); and the termination record that matches
// the data records: S9, S8 or S7. Hex digits in uppercase, each record on a
// line of its own.
//
//   S<t><count><address><data><checksum>   count: the bytes after it;
//                                          checksum: the ones' complement
//                                          of the sum of those before it
#ifndef MARLOCK_FORMAT_S_RECORD_H
#define MARLOCK_FORMAT_S_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "DataLines.h"
#include "ImageSink.h"

namespace format {

class SRecordWriter {
public:
    // The most data bytes a record holds with any address size (the count
    // byte covers at most 255: 4 address bytes, the data, the checksum).
    static constexpr unsigned kLongestLine = 250;

    // The address size, 2, 3 or 4 bytes, of an image whose last address is
    // before `end`.
    static unsigned addressBytesFor(std::uint64_t end);

    // `lineLength`: data bytes per record, 1 to 250. The header holds the
    // first 252 bytes of `header`.
    SRecordWriter(ImageSink& sink, unsigned lineLength, unsigned addressBytes,
                  const std::string& header);

    // Bytes at consecutive addresses from `address` on, within the address
    // size; calls come in the order of their addresses.
    void write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count);
    // Ends the file with the count and termination records.
    void finish();

private:
    void record(char type, std::uint32_t address, unsigned addressBytes, const std::uint8_t* data,
                std::size_t count);
    void dataRecord(std::uint64_t address, const std::uint8_t* bytes, std::size_t count);

    TextBuffer out_;
    DataLines lines_;
    unsigned addressBytes_;
    std::uint64_t records_ = 0; // data records
};

} // namespace format

#endif
