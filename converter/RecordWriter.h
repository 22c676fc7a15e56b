// The OMF XA record writer: COutputRecord assembles each record whole, as
// its length field comes before the content and its checksum after it, in
// the output block of COutputStream, which writes the blocks to the
// destination.
#ifndef MARLOCK_RECORD_WRITER_H
#define MARLOCK_RECORD_WRITER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "InputReader.h"
#include "OmfRecords.h"

using format::OmfRecord;

// Writes the output in blocks. Records are assembled in place at the end of
// the current block (see COutputRecord), so that no byte is copied twice.
// The first kSynchronousBytes go through one small block, written when full
// and filled again: a small output touches little memory and starts no
// thread. After that the blocks are of kBlockSize bytes, and a thread of
// the stream's own writes each full one while the conversion fills the
// next, so that the system's copy of the data runs beside the conversion.
class COutputStream {
public:
    // Holds the largest record, and stays below the size from which the C
    // library maps memory of its own for an allocation (128 KiB).
    static constexpr std::size_t kSmallBlockSize = 96 * 1024;
    static constexpr std::size_t kSynchronousBytes = 2 << 20;
    static constexpr std::size_t kBlockSize = 1 << 20;

    COutputStream();
    ~COutputStream();
    COutputStream(const COutputStream&) = delete;
    COutputStream& operator=(const COutputStream&) = delete;

    // Creates or truncates `path`; on failure returns false with errno set.
    bool open(const std::string& path);
    // Writes to `stream`, which the caller keeps open (standard output).
    void attach(std::FILE* stream);

    // At least `count` bytes (at most a block's) at the end of the current
    // block, handing the block on first when it has fewer left.
    std::uint8_t* reserve(std::size_t count) {
        if (count > blockSize_ - used_)
            nextBlock();
        return block_ + used_;
    }
    // The bytes of the last reserve() that are to be written.
    void commit(std::size_t count) { used_ += count; }
    // Writes `count` bytes, through the current block.
    void write(const std::uint8_t* bytes, std::size_t count);

    // Writes what is buffered and closes the file. Returns false when any
    // write, the flush or the close failed (error() tells why).
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    bool failed() const;
    int error() const;

private:
    class Writer;

    void start(std::FILE* file);
    void nextBlock();

    CFileHandle owned_;         // the file the stream opened, if it did
    std::FILE* file_ = nullptr; // the file written: owned_, or one attached
    std::unique_ptr<std::uint8_t[]> small_;
    std::unique_ptr<std::uint8_t[]> blocks_[2];
    std::uint8_t* block_ = nullptr; // the block being filled: small_ or one of blocks_
    std::size_t blockSize_ = kSmallBlockSize;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0; // bytes written through the small block
    int error_ = 0;             // the first write or close that failed
    std::unique_ptr<Writer> writer_;
};

// The record under construction. It is assembled where it will be written,
// at the end of its stream's current block: the length field comes before
// the content and the checksum after it, so endRecord fills both in once the
// content is there, and only then does the record count as written. A record
// dropped or abandoned is overwritten by the next.
class COutputRecord {
public:
    // The largest record a 16-bit length field can describe: type byte,
    // two length bytes and 65,535 bytes after them.
    static constexpr std::size_t kCapacity = 1 + 2 + 65535;

    explicit COutputRecord(COutputStream& out) : out_(out) {}

    void beginRecord(std::uint8_t type) {
        bytes_ = out_.reserve(kCapacity);
        bytes_[0] = type;
        // Room for the length field, and for type 0x20 its inner length byte.
        length_ = type == static_cast<std::uint8_t>(OmfRecord::TypeDefinition) ? 4 : 3;
    }
    void beginRecord(OmfRecord type) { beginRecord(static_cast<std::uint8_t>(type)); }

    // The appends are inline: the record handlers call them for every
    // field. Each makes sure of its room first and then stores its bytes.
    void putByte(std::uint32_t b) {
        ensureRoom(1);
        bytes_[length_++] = static_cast<std::uint8_t>(b);
    }
    void putWordLE(std::uint32_t v) {
        std::uint8_t* at = extend(2);
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
    }
    void putDwordLE(std::uint32_t v) {
        std::uint8_t* at = extend(4);
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
        at[2] = static_cast<std::uint8_t>(v >> 16);
        at[3] = static_cast<std::uint8_t>(v >> 24);
    }
    void putDwordBE(std::uint32_t v) {
        std::uint8_t* at = extend(4);
        at[0] = static_cast<std::uint8_t>(v >> 24);
        at[1] = static_cast<std::uint8_t>(v >> 16);
        at[2] = static_cast<std::uint8_t>(v >> 8);
        at[3] = static_cast<std::uint8_t>(v);
    }
    // A name is a count byte and its characters up to the first NUL.
    void putName(const std::string& name) { putName(name.c_str(), std::strlen(name.c_str())); }
    // The same for `length` characters that hold no NUL.
    void putName(const char* chars, std::size_t length) {
        if (length > 255)
            overflow();
        std::uint8_t* at = extend(1 + length);
        at[0] = static_cast<std::uint8_t>(length);
        std::memcpy(at + 1, chars, length);
    }
    // Appends `count` bytes and returns where they go, for bulk copies and
    // for whole entries written at once.
    std::uint8_t* extend(std::size_t count) {
        ensureRoom(count);
        std::uint8_t* at = bytes_ + length_;
        length_ += static_cast<std::uint32_t>(count);
        return at;
    }
    // Fills in the length field (and inner length) and the checksum, and
    // writes the record; an empty record is dropped.
    void endRecord();

    std::uint32_t length() const { return length_; }
    const std::uint8_t* bytes() const { return bytes_; }
    // Bytes that may still be appended, leaving room for the checksum.
    std::size_t room() const { return kCapacity - 1 - length_; }

private:
    void ensureRoom(std::size_t count) const {
        if (count > room())
            overflow();
    }
    [[noreturn]] void overflow() const;

    COutputStream& out_;
    std::uint8_t* bytes_ = nullptr;
    std::uint32_t length_ = 0;
};

#endif
