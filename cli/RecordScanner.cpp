#include "RecordScanner.h"

#include <cstdio>

namespace cli {

std::uint8_t FramedRecord::plainSum() const {
    unsigned sum = type + (length & 0xFF) + (length >> 8);
    for (std::size_t i = 0; i + 1 < body.size(); ++i)
        sum += body[i];
    return static_cast<std::uint8_t>(sum);
}

RecordScanner::RecordScanner(const std::string& path) : in_(path, std::ios::binary) {}

int RecordScanner::firstByte() {
    int c = in_.peek();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

bool RecordScanner::next(FramedRecord& record) {
    record = FramedRecord();
    record.offset = offset_;
    char head[3];
    in_.read(head, 3);
    const std::streamsize got = in_.gcount();
    if (got == 0)
        return false;
    offset_ += static_cast<std::uint64_t>(got);
    record.type = static_cast<std::uint8_t>(head[0]);
    if (got < 3) {
        if (got == 2)
            record.body.push_back(static_cast<std::uint8_t>(head[1]));
        record.truncated = true;
        return true;
    }
    record.hasLength = true;
    record.length = static_cast<std::uint8_t>(head[1]) | static_cast<std::uint8_t>(head[2]) << 8;
    record.body.resize(record.length);
    in_.read(reinterpret_cast<char*>(record.body.data()), record.length);
    const std::size_t read = static_cast<std::size_t>(in_.gcount());
    offset_ += read;
    if (read < record.length) {
        record.body.resize(read);
        record.truncated = true;
    }
    return true;
}

void ByteCursor::need(std::size_t count, const char* field) const {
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
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count, std::size_t limit) {
    std::string text;
    char one[4];
    for (std::size_t i = 0; i < count && i < limit; ++i) {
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
        if (c < 0x20 || c >= 0x7F || c == '"') {
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace cli
