// Bytes as two uppercase hex digits, for the text image formats.
#ifndef MARLOCK_FORMAT_HEX_DIGITS_H
#define MARLOCK_FORMAT_HEX_DIGITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Writes the eight digits of the four bytes at `from` at `to`, in their
// order, and returns the place after them. Each byte goes into a lane of
// 16 bits, its high nibble into the lane's low byte (the first in memory),
// its low nibble into the high byte; a nibble becomes '0' + n, and 7 more
// from 10 on, when 6 added to it carries into bit 4.
inline char* hexWord(char* to, const std::uint8_t* from) {
    std::uint64_t t = 0;
    for (int k = 0; k < 4; ++k)
        t |= std::uint64_t{from[k]} << (16 * k);
    constexpr std::uint64_t kNibbles = 0x000F000F000F000Full;
    const std::uint64_t n = ((t >> 4) & kNibbles) | ((t & kNibbles) << 8);
    const std::uint64_t letters = ((n + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    const std::uint64_t text = n + 0x3030303030303030ull + letters * 7;
    for (int k = 0; k < 8; ++k)
        to[k] = static_cast<char>(text >> (8 * k));
    return to + 8;
}

// Writes the 32 digits of the 16 bytes at `from` at `to`, in their order,
// and returns the place after them: with SSE2 (every x86-64 processor) all
// at once, the high and low nibbles interleaved and each made a digit or a
// letter; elsewhere four bytes at a time.
inline char* hexBlock(char* to, const std::uint8_t* from) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i low = _mm_and_si128(bytes, nibble);
    const auto digits = [](__m128i n) {
        const __m128i letter = _mm_cmpgt_epi8(n, _mm_set1_epi8(9));
        return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')),
                            _mm_and_si128(letter, _mm_set1_epi8('A' - '0' - 10)));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), digits(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), digits(_mm_unpackhi_epi8(high, low)));
    return to + 32;
#else
    for (int i = 0; i < 16; i += 4)
        to = hexWord(to, from + i);
    return to;
#endif
}

// Writes the two digits of `b` at `to`; returns the place after them.
inline char* hexByte(char* to, std::uint8_t b) {
    std::memcpy(to, kHexPairs.pairs[b], 2);
    return to + 2;
}

// Writes the digits of `count` bytes at `from` at `to`, in their order;
// returns the place after them.
inline char* hexDigits(char* to, const std::uint8_t* from, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16)
        to = hexBlock(to, from + i);
    for (; i + 4 <= count; i += 4)
        to = hexWord(to, from + i);
    for (; i < count; ++i)
        to = hexByte(to, from[i]);
    return to;
}

} // namespace format

#endif
