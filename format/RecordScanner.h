// The frame of a record, the same in both formats: type byte, 16-bit length
// (low byte first) counting the bytes that follow it, checksum included;
// and the bytes a file's records are read from. RecordScanner frames the
// records of a file by their length fields, as an OMF XA file is read.
// Memory does not grow with the file: bytes that lie in memory already (a
// buffer, a mapped file) are handed out where they lie; others are read in
// blocks into one buffer, which holds the record being handed out.
#ifndef MARLOCK_FORMAT_RECORD_SCANNER_H
#define MARLOCK_FORMAT_RECORD_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteSpan.h"

namespace format {

struct FramedRecord {
    std::uint64_t offset = 0;
    std::uint8_t type = 0;
    std::uint32_t length = 0;         // the length field, when present
    bool hasLength = false;
    // The bytes after the length field, valid until the reading's next
    // record: as many as the length field says, or, for an AOMF record read
    // by its fields, as its fields take.
    ByteSpan body;
    bool truncated = false;           // the file ends before the record does
    // An AOMF record whose last byte the file lacks, which a conversion
    // reads as 0xFF: the last byte of `body`.
    bool lastByteMissing = false;

    // The record's bytes from its type byte on, as the checksum covers them.
    std::uint8_t plainSum() const;
    // How many of the record's bytes the file holds, and those bytes.
    std::size_t sizeInFile() const;
    std::vector<std::uint8_t> bytesInFile() const;
};

// Where the records are read from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads as many bytes as are ready, at least one and at most `count`,
    // into `to`; 0 only at the end of the bytes. A pipe or a terminal is
    // not waited on for more than it has.
    virtual std::size_t readSome(std::uint8_t* to, std::size_t count) = 0;
    // All the bytes, where they already lie in memory, if they do.
    virtual bool whole(ByteSpan& all) {
        (void)all;
        return false;
    }
    // Reads `count` bytes from `offset` on, again, from a source that can go
    // back (a file, memory); returns how many it read, 0 where it cannot.
    virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        (void)offset;
        (void)to;
        (void)count;
        return 0;
    }
};

// Bytes held in memory, such as a conversion's output.
class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t readSome(std::uint8_t* to, std::size_t count) override;
    bool whole(ByteSpan& all) override {
        all = ByteSpan(bytes_, size_);
        return true;
    }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) override;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class RecordScanner {
public:
    // Reads `source`, whose first byte is at `offset` of its file.
    explicit RecordScanner(ByteSource& source, std::uint64_t offset = 0);
    // The first byte of the file without consuming it; -1 when empty.
    int firstByte();
    // The next record; false at the end of the file.
    bool next(FramedRecord& record);
    // The count of bytes read so far: the file's size once next() is false.
    std::uint64_t offset() const { return offset_; }
    // Whether records lie where the source keeps all its bytes, so that
    // their bodies stay valid as long as the source, not only until the
    // next record.
    bool inPlace() const { return inPlace_; }
    // Holds up to `count` bytes from the next one on; returns how many it
    // holds, fewer only at the end of the bytes.
    std::size_t hold(std::size_t count);
    // The bytes held from the next one on, how many, and whether the
    // source holds none after them.
    const std::uint8_t* held() const { return next_; }
    std::size_t heldCount() const { return readyCount_; }
    bool ended() const { return ended_; }
    // Moves past `count` bytes held.
    void consume(std::size_t count);

private:
    ByteSource& source_;
    const std::uint8_t* next_ = nullptr; // the bytes ready, from the next one on
    std::size_t readyCount_ = 0;
    std::vector<std::uint8_t> buffer_;   // for a source that is read by copying
    bool inPlace_ = false;
    bool ended_ = false; // nothing more to read: at a terminal, another read
                         // would wait for another end-of-file key
    std::uint64_t offset_ = 0;
};

} // namespace format

#endif
