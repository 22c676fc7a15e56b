// Names as the converter copies them: the characters up to the first NUL
// among them, in short runs copied without a call to the C library, which
// costs more than the copy of a typical name of a few characters.
#ifndef MARLOCK_NAME_BYTES_H
#define MARLOCK_NAME_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlock {

// The characters of a name of `count` bytes before its first NUL, looked
// at eight at a time as long as eight are left.
inline std::size_t lengthBeforeNul(const std::uint8_t* chars, std::size_t count) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t length = 0;
    for (; length + 8 <= count; length += 8) {
        std::uint64_t word;
        std::memcpy(&word, chars + length, 8);
        if ((word - kOnes) & ~word & kHighs)
            break; // a NUL among these eight
    }
    while (length < count && chars[length] != 0)
        ++length;
    return length;
}

// A name of at most kShortName characters is scanned and copied as one
// block of that size where both sides have room for it: the bytes after the
// name are looked at or copied too, and overwritten or never used.
constexpr std::size_t kShortName = 32;

// The same for a name after which at least kShortName more bytes may be
// read: only whole blocks are looked at, and the first NUL among them is
// found from the mask of their zero bytes (the lowest bit set marks the
// first zero byte). With SSE2 a short name is one block, with a bit set at
// `count` for a name without a NUL: no branch depends on the name's length,
// which varies from name to name and would be mispredicted.
inline std::size_t lengthBeforeNulPadded(const std::uint8_t* chars, std::size_t count) {
#if defined(__SSE2__)
    const auto zerosAt = [chars](std::size_t at) {
        const __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(part, _mm_setzero_si128()));
        return std::uint64_t{static_cast<unsigned>(mask)};
    };
    static_assert(kShortName == 32, "a short name is two parts");
    if (count <= kShortName)
        return static_cast<std::size_t>(
            __builtin_ctzll(zerosAt(0) | zerosAt(16) << 16 | std::uint64_t{1} << count));
    for (std::size_t at = 0; at < count; at += 16) {
        if (const std::uint64_t zeros = zerosAt(at)) {
            const std::size_t nul = at + static_cast<std::size_t>(__builtin_ctzll(zeros));
            return nul < count ? nul : count;
        }
    }
#else
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the mask's lowest bit is the first byte");
    for (std::size_t at = 0; at < count; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, chars + at, 8);
        if (const std::uint64_t zeros = (word - kOnes) & ~word & kHighs) {
            const std::size_t nul = at + static_cast<std::size_t>(__builtin_ctzll(zeros) >> 3);
            return nul < count ? nul : count;
        }
    }
#endif
    return count;
}

// Copies `count` bytes, touching none outside them: a short run as two
// overlapping words.
inline void copyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count >= 8 && count <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4 && count < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count < 4) {
        for (std::size_t i = 0; i < count; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, count);
    }
}

} // namespace marlock

#endif
