/*
 * Reads one command-line number by hand: an optional 0x prefix switches to base 16, digits are
 * added with a check against the caller's bound `max`, and, when `sizes` is set, one trailing K, M
 * or G scales the result.
 */
#include "Numbers.h"

namespace cli {

bool parseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value, bool sizes) {
    std::size_t at = 0;
    unsigned base = 10;
    // The prefix needs at least one character after it; "0x" alone is read in decimal as "0"
    // followed by 'x', which is then refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    std::uint64_t v = 0;
    std::size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
        const char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        // v * base + digit stays within max exactly when v <= (max - digit) / base; with max 255,
        // "256" stops at v 25, digit 6, since 25 > 249 / 10 = 24.
        if (v > (max - digit) / base)
            return false;
        v = v * base + digit;
    }
    if (digits == 0)
        return false;
    // Anything left after the digits may only be a single suffix letter, and only when sizes are
    // allowed.
    if (at < text.size()) {
        if (!sizes || at + 1 != text.size())
            return false;
        const char unit = text[at];
        const unsigned shift = unit == 'K' || unit == 'k'   ? 10
                               : unit == 'M' || unit == 'm' ? 20
                               : unit == 'G' || unit == 'g' ? 30
                                                            : 0;
        // The unscaled value must fit below max >> shift; "64M" with max 2^32 passes (64 <= 4096)
        // and gives 2^26.
        if (shift == 0 || v > (max >> shift))
            return false;
        v <<= shift;
    }
    value = v;
    return true;
}

} // namespace cli
