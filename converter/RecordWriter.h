// The OMF XA record writer. A record is assembled whole in COutputRecord,
// because its length field comes before the content and its checksum after
// it; endRecord fills both in and hands the record to COutputStream, which
// writes finished records to the destination in blocks.
#ifndef MARLOCK_RECORD_WRITER_H
#define MARLOCK_RECORD_WRITER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "InputReader.h"

// Record types of the OMF XA output.
enum class OmfRecord : std::uint8_t {
    FileEnd = 0x04,
    Code = 0x06,
    Scope = 0x0A,
    Symbols = 0x12,
    TypeDefinition = 0x20,
    Banner = 0x37,
    FileHeader = 0xFF,
};

class COutputStream {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    COutputStream();

    // Creates or truncates `path`; on failure returns false with errno set.
    bool open(const std::string& path);
    // Writes to `stream`, which the caller keeps open (standard output).
    void attach(std::FILE* stream);
    // Every record passes through here; most fit the block as it is.
    void write(const std::uint8_t* bytes, std::size_t count) {
        if (count <= kBlockSize - used_) {
            std::memcpy(block_.get() + used_, bytes, count);
            used_ += count;
        } else {
            writePastBlock(bytes, count);
        }
    }
    // Writes what is buffered and closes the file. Returns false when any
    // write, the flush or the close failed (errno tells why).
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    void start(std::FILE* file);
    void writePastBlock(const std::uint8_t* bytes, std::size_t count);
    void flushBlock();

    CFileHandle owned_;         // the file the stream opened, if it did
    std::FILE* file_ = nullptr; // the file written: owned_, or one attached
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

class COutputRecord {
public:
    // The largest record a 16-bit length field can describe: type byte,
    // two length bytes and 65,535 bytes after them.
    static constexpr std::size_t kCapacity = 1 + 2 + 65535;

    COutputRecord();

    void beginRecord(std::uint8_t type) {
        if (length_ > dirty_)
            dirty_ = length_; // an abandoned record leaves its bytes behind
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
    // Appends `count` bytes and returns where they go, for bulk copies.
    std::uint8_t* extend(std::size_t count) {
        ensureRoom(count);
        std::uint8_t* at = bytes_ + length_;
        length_ += static_cast<std::uint32_t>(count);
        return at;
    }
    void endRecord(COutputStream& out);
    void clearRecord();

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

    std::uint32_t length_ = 0;
    std::uint32_t dirty_ = 0; // bytes that may differ from 0 after endRecord
    std::uint8_t bytes_[kCapacity] = {};
};

#endif
