// Reads a file of framed records, the framing being the same in both
// formats: type byte, 16-bit length (low byte first) counting the bytes that
// follow it, checksum included. One record is held at a time, so memory does
// not grow with the file. The bytes come from a file named on the command
// line, from standard input, or from memory.
#ifndef MARLOCK_CLI_RECORD_SCANNER_H
#define MARLOCK_CLI_RECORD_SCANNER_H

#include <cstdint>
#include <cstdio>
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

// A file named on the command line; "-" is standard input. Both are read
// as bytes, in binary mode on every system.
class InputFile : public ByteSource {
public:
    // Thrown by read() when the system fails to read: "cannot read: REASON".
    struct ReadError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The name that messages and headers give the file: its path, or
    // "standard input".
    const std::string& name() const { return name_; }
    bool isOpen() const { return file_ != nullptr; }
    // Why the file could not be opened: "cannot open: REASON".
    const std::string& openFailure() const { return openFailure_; }

    std::size_t read(std::uint8_t* to, std::size_t count) override;

private:
    std::string name_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string openFailure_;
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

// Reads the fields of one record's body, refusing to read past its end.
class ByteCursor {
public:
    struct Short : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    ByteCursor(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t left() const { return size_ - pos_; }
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
// A name shown in quotes: a backslash doubled, quotes and non-printable
// characters escaped as \xNN. Call it as
// cli::quoted: where <CLI/CLI.hpp> is included, argument-dependent lookup
// also finds std::quoted.
std::string quoted(const std::string& text);

} // namespace cli

#endif
