// Reads the fields of one record's body, refusing to read past its end.
#ifndef MARLOCK_FORMAT_BYTE_CURSOR_H
#define MARLOCK_FORMAT_BYTE_CURSOR_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ByteSpan.h"

namespace format {

class ByteCursor {
public:
    struct Short : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    ByteCursor(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    std::size_t left() const { return size_ - pos_; }
    std::size_t used() const { return pos_; }
    std::uint8_t byte(const char* field);
    std::uint16_t wordLE(const char* field);
    std::uint32_t dwordBE(const char* field);
    std::uint32_t dwordLE(const char* field);
    std::string name(const char* field);
    // A name's characters where they lie.
    ByteSpan nameSpan(const char* field);
    const std::uint8_t* take(std::size_t count, const char* field);
    // Throws Short, naming `field`, unless `count` more bytes are left.
    void need(std::size_t count, const char* field) const;

private:

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace format

#endif
