/*
 * Frames the records of a byte source and reads their fields. RecordScanner pulls bytes from a
 * ByteSource (a file, standard input or memory), splits each record at its type byte and
 * little-endian length, and flags records that the file cuts short. firstByte() may peek one byte
 * before the first next(), and take() hands that byte back first. ByteCursor then walks one
 * record's body and throws Short on any overrun. The formatting helpers at the end render hex
 * values and names for messages.
 */
#include "RecordScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {

std::uint8_t FramedRecord::plainSum() const {
    // The sum is taken mod 256 over the type byte, both length bytes and all body bytes but the
    // last (the checksum); type 0x02, length 3, body 10 20 CK gives 0x02+0x03+0x00+0x10+0x20 =
    // 0x35.
    unsigned sum = type + (length & 0xFF) + (length >> 8);
    for (std::size_t i = 0; i + 1 < body.size(); ++i)
        sum += body[i];
    return static_cast<std::uint8_t>(sum);
}

std::size_t MemorySource::read(std::uint8_t* to, std::size_t count) {
    // pos_ never passes size_, so once the bytes are used up every read returns 0.
    const std::size_t got = std::min(count, size_ - pos_);
    std::copy(bytes_ + pos_, bytes_ + pos_ + got, to);
    pos_ += got;
    return got;
}

namespace {
// "cannot open: No such file or directory": the system's reason, in its words.
std::string because(const char* what, int error) {
    return what + std::string(": ") + std::strerror(error);
}
} // namespace

// name_ is set before anything can fail, so messages still name a file that did not open.
InputFile::InputFile(const std::string& path) : name_(path == "-" ? "standard input" : path) {
    if (path == "-") {
#if defined(_WIN32)
        // Text mode would end the input at a byte 0x1A and drop the 0x0D
        // before every 0x0A.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        file_ = stdin;
        return;
    }
    // A directory opens for reading on some systems and fails for another
    // reason (access denied) on others; either way, it is a directory.
    std::error_code ignored;
    // The error_code form does not throw; a path that cannot be looked at falls through to fopen,
    // which gives its own reason.
    if (std::filesystem::is_directory(path, ignored)) {
        openFailure_ = because("cannot open", EISDIR);
        return;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        openFailure_ = because("cannot open", errno);
        return;
    }
    // Only a file opened here is closed by the destructor; standard input is left open.
    ownsFile_ = true;
}

InputFile::~InputFile() {
    if (ownsFile_)
        std::fclose(file_);
}

std::size_t InputFile::read(std::uint8_t* to, std::size_t count) {
    const std::size_t got = std::fread(to, 1, count, file_);
    // A short count at end of file is normal; only a stream error throws, with the errno of the
    // failed read.
    if (got < count && std::ferror(file_))
        throw ReadError(because("cannot read", errno));
    return got;
}

int RecordScanner::firstByte() {
    // A byte is peeked only before anything has been taken; after the first next(), offset_ is
    // above 0 and this returns -1. An empty source sets ended_, so it is not read again.
    if (peeked_ < 0 && offset_ == 0 && !ended_) {
        std::uint8_t first;
        if (source_.read(&first, 1) == 1)
            peeked_ = first;
        else
            ended_ = true;
    }
    return peeked_;
}

std::size_t RecordScanner::take(std::uint8_t* to, std::size_t count) {
    std::size_t got = 0;
    // The peeked byte is counted into offset_ here, not when it was peeked, so offset_ always
    // equals the bytes handed out.
    if (peeked_ >= 0 && count > 0) {
        to[got++] = static_cast<std::uint8_t>(peeked_);
        peeked_ = -1;
    }
    if (!ended_ && got < count) {
        const std::size_t read = source_.read(to + got, count - got);
        // No read after the end: at a terminal, each would wait for
        // another end-of-file key.
        ended_ = read < count - got;
        got += read;
    }
    offset_ += got;
    return got;
}

bool RecordScanner::next(FramedRecord& record) {
    record = FramedRecord();
    record.offset = offset_;
    std::uint8_t head[3];
    const std::size_t got = take(head, 3);
    if (got == 0)
        return false;
    record.type = head[0];
    // A record cut inside its three header bytes keeps its type, and a single length byte goes
    // into body; hasLength stays false.
    if (got < 3) {
        if (got == 2)
            record.body.push_back(head[1]);
        record.truncated = true;
        return true;
    }
    record.hasLength = true;
    // The length is read low byte first: 05 01 gives 0x0105, 261 body bytes.
    record.length = head[1] | head[2] << 8;
    record.body.resize(record.length);
    const std::size_t read = take(record.body.data(), record.length);
    // A short read shrinks body to what arrived, so body.size() below length marks the cut.
    if (read < record.length) {
        record.body.resize(read);
        record.truncated = true;
    }
    return true;
}

void ByteCursor::need(std::size_t count, const char* field) const {
    // The check uses left() rather than pos_ + count, so a huge count cannot overflow the sum.
    if (count > left())
        throw Short(std::string("the record ends inside ") + field);
}

std::uint8_t ByteCursor::byte(const char* field) {
    need(1, field);
    return bytes_[pos_++];
}

std::uint16_t ByteCursor::wordLE(const char* field) {
    need(2, field);
    std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::uint32_t ByteCursor::dwordBE(const char* field) {
    need(4, field);
    // Bytes 12 34 56 78 give 0x12345678 here, and 0x78563412 from dwordLE.
    std::uint32_t v = std::uint32_t(bytes_[pos_]) << 24 | std::uint32_t(bytes_[pos_ + 1]) << 16 |
                      std::uint32_t(bytes_[pos_ + 2]) << 8 | bytes_[pos_ + 3];
    pos_ += 4;
    return v;
}

std::uint32_t ByteCursor::dwordLE(const char* field) {
    need(4, field);
    std::uint32_t v = std::uint32_t(bytes_[pos_ + 3]) << 24 | std::uint32_t(bytes_[pos_ + 2]) << 16 |
                      std::uint32_t(bytes_[pos_ + 1]) << 8 | bytes_[pos_];
    pos_ += 4;
    return v;
}

std::string ByteCursor::name(const char* field) {
    // A count byte of 0 gives an empty name; the same field label is used for the count and for
    // the characters.
    const std::uint8_t count = byte(field);
    const std::uint8_t* chars = take(count, field);
    return std::string(reinterpret_cast<const char*>(chars), count);
}

const std::uint8_t* ByteCursor::take(std::size_t count, const char* field) {
    need(count, field);
    const std::uint8_t* at = bytes_ + pos_;
    pos_ += count;
    return at;
}

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    // `digits` is only a minimum width: hex(0x1234) prints "0x1234" in full.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count, std::size_t limit) {
    std::string text;
    char one[4];
    for (std::size_t i = 0; i < count && i < limit; ++i) {
        // Each byte but the first is preceded by a space.
        std::snprintf(one, sizeof one, i ? " %02X" : "%02X", bytes[i]);
        text += one;
    }
    if (count > limit)
        text += " ...";
    return text;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    char esc[8];
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\"; // so that a backslash cannot pass for an escape
        } else if (c < 0x20 || c >= 0x7F || c == '"') {
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace cli
