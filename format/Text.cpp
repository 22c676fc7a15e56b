/*
 * Turns numbers, byte runs and names into the text the tools print, each one built with snprintf
 * into a small stack buffer and returned as a std::string.
 */
#include "Text.h"

#include <cstdio>

namespace format {

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string hexBytes(const std::uint8_t* bytes, std::size_t count, std::size_t limit) {
    std::string text;
    char one[4];
    for (std::size_t i = 0; i < count && i < limit; ++i) {
        // Only the first byte has no space in front of it. With five bytes and limit 3, for
        // example, the result is "AA BB CC ...".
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

} // namespace format
