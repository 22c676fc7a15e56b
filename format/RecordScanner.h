// Reads a file of framed records, the framing being the same in both
// formats: type byte, 16-bit length (low byte first) counting the bytes that
// follow it, checksum included. One record is held at a time, so memory does
// not grow with the file. The bytes come from any ByteSource: a file, standard
// input, or memory.
#ifndef MARLOCK_FORMAT_RECORD_SCANNER_H
#define MARLOCK_FORMAT_RECORD_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace format {

struct FramedRecord {
    std::uint64_t offset = 0;
    std::uint8_t type = 0;
    std::uint32_t length = 0;         // the length field, when present
    bool hasLength = false;
    std::vector<std::uint8_t> body;   // the bytes after the length field
    bool truncated = false;           // the file ends before `length` bytes

    // The record's bytes from its type byte on, as the checksum covers them.
    std::uint8_t plainSum() const;
};

// Where the records are read from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes into `to`; fewer only at the end of the bytes.
    virtual std::size_t read(std::uint8_t* to, std::size_t count) = 0;
};

// Bytes held in memory, such as a conversion's output.
class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t read(std::uint8_t* to, std::size_t count) override;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class RecordScanner {
public:
    explicit RecordScanner(ByteSource& source) : source_(source) {}
    // The first byte of the file without consuming it; -1 when empty.
    int firstByte();
    // The next record; false at the end of the file.
    bool next(FramedRecord& record);
    // The count of bytes read so far: the file's size once next() is false.
    std::uint64_t offset() const { return offset_; }

private:
    std::size_t take(std::uint8_t* to, std::size_t count);

    ByteSource& source_;
    int peeked_ = -1; // the byte firstByte() read, until next() takes it
    bool ended_ = false; // a read came up short: the bytes have ended
    std::uint64_t offset_ = 0;
};

} // namespace format

#endif
