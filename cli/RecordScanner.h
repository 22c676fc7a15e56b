// Reads a file of framed records, the framing being the same in both
// formats: type byte, 16-bit length (low byte first) counting the bytes that
// follow it, checksum included. One record is held at a time, so memory does
// not grow with the file.
#ifndef MARLOCK_CLI_RECORD_SCANNER_H
#define MARLOCK_CLI_RECORD_SCANNER_H

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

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

class RecordScanner {
public:
    explicit RecordScanner(const std::string& path);
    bool isOpen() const { return static_cast<bool>(in_); }
    // The first byte of the file without consuming it; -1 when empty.
    int firstByte();
    // The next record; false at the end of the file.
    bool next(FramedRecord& record);

private:
    std::ifstream in_;
    std::uint64_t offset_ = 0;
};

// Reads the fields of one record's body, refusing to read past its end.
class ByteCursor {
public:
    struct Short : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    ByteCursor(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t left() const { return size_ - pos_; }
    std::size_t position() const { return pos_; }
    std::uint8_t byte(const char* field);
    std::uint16_t wordLE(const char* field);
    std::uint32_t dwordBE(const char* field);
    std::uint32_t dwordLE(const char* field);
    std::string name(const char* field);
    const std::uint8_t* take(std::size_t count, const char* field);

private:
    void need(std::size_t count, const char* field) const;

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// "0x1F" style hex of a value with `digits` digits.
std::string hex(std::uint32_t value, int digits = 2);
// Up to `limit` bytes as "AA BB CC", with " ..." when there are more.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count, std::size_t limit = 16);
// A name shown in quotes, non-printable characters escaped.
std::string quoted(const std::string& text);

} // namespace cli

#endif
