// Bytes as two uppercase hex digits, for the text image formats.
#ifndef MARLOCK_FORMAT_HEX_DIGITS_H
#define MARLOCK_FORMAT_HEX_DIGITS_H

#include <cstdint>
#include <cstring>

namespace format {

// The two digits of every byte, "00" to "FF".
struct HexPairs {
    char pairs[256][2];
    constexpr HexPairs() : pairs() {
        const char digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            pairs[b][0] = digits[b >> 4];
            pairs[b][1] = digits[b & 0x0F];
        }
    }
};
inline constexpr HexPairs kHexPairs{};

// Writes the two digits of `b` at `to`; returns the place after them.
inline char* hexByte(char* to, std::uint8_t b) {
    std::memcpy(to, kHexPairs.pairs[b], 2);
    return to + 2;
}

} // namespace format

#endif
