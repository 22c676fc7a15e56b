// The OMF XA record writer. A record is assembled whole in COutputRecord,
// because its length field comes before the content and its checksum after
// it; endRecord fills both in and hands the record to COutputStream, which
// writes finished records to the destination in blocks.
#ifndef MARLOCK_RECORD_WRITER_H
#define MARLOCK_RECORD_WRITER_H

#include <cstddef>
#include <cstdint>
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
    void write(const std::uint8_t* bytes, std::size_t count);
    // Writes what is buffered and closes the file. Returns false when any
    // write, the flush or the close failed (errno tells why).
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    void flushBlock();

    CFileHandle file_;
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

    void beginRecord(std::uint8_t type);
    void beginRecord(OmfRecord type) { beginRecord(static_cast<std::uint8_t>(type)); }
    void putByte(std::uint32_t b);
    void putWordLE(std::uint32_t v);
    void putDwordLE(std::uint32_t v);
    void putDwordBE(std::uint32_t v);
    void putName(const std::string& name);
    // Appends `count` bytes and returns where they go, for bulk copies.
    std::uint8_t* extend(std::size_t count);
    void endRecord(COutputStream& out);
    void clearRecord();

    std::uint32_t length() const { return length_; }
    const std::uint8_t* bytes() const { return bytes_.get(); }
    // Bytes that may still be appended, leaving room for the checksum.
    std::size_t room() const { return kCapacity - 1 - length_; }

private:
    void ensureRoom(std::size_t count) const;
    [[noreturn]] void overflow() const;

    std::uint32_t length_ = 0;
    std::uint32_t dirty_ = 0; // bytes that may differ from 0 after endRecord
    std::unique_ptr<std::uint8_t[]> bytes_;
};

#endif
