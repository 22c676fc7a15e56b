/*
 * Reads one record body field by field from a fixed buffer. Every read first asks need() for its
 * bytes, so a short body throws Short naming the field, and that read leaves the position unmoved.
 * A name is a count byte followed by that many characters.
 */
#include "ByteCursor.h"

namespace format {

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
    // Low byte first: bytes 0x34 0x12 give 0x1234.
    std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::uint32_t ByteCursor::dwordBE(const char* field) {
    need(4, field);
    // Most significant byte first: bytes 12 34 56 78 give 0x12345678.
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

ByteSpan ByteCursor::nameSpan(const char* field) {
    const std::uint8_t count = byte(field);
    return ByteSpan(take(count, field), count);
}

const std::uint8_t* ByteCursor::take(std::size_t count, const char* field) {
    need(count, field);
    // The pointer is into the caller's buffer, not a copy, so it holds only as long as that buffer
    // does.
    const std::uint8_t* at = bytes_ + pos_;
    pos_ += count;
    return at;
}

} // namespace format
