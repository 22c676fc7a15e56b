// Bytes as two uppercase hex digits, for the text image formats.
#ifndef MARLOCK_FORMAT_HEX_DIGITS_H
#define MARLOCK_FORMAT_HEX_DIGITS_H

#include <cstdint>

namespace format {

// Writes the two digits of `b` at `to`; returns the place after them.
inline char* hexByte(char* to, std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    to[0] = digits[b >> 4];
    to[1] = digits[b & 0x0F];
    return to + 2;
}

} // namespace format

#endif
