/*
 * Helpers that turn names, file names and values into the UTF-8 text of the JSON output.
 */
#include "Json.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace format {

std::string jsonName(const std::string& bytes) {
    std::string utf8;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // A byte from 0x80 on becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string jsonFileName(const std::string& name) {
#if defined(_WIN32)
    // Each conversion is called once without a buffer to get its length, then again to fill a
    // string of that size: code page to UTF-16, then UTF-16 to UTF-8.
    const int wide = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                                         nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), utf16.data(), wide);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr,
                                          nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
#else
    return name;
#endif
}

std::string jsonText(const Json& value) {
    // An indent of -1 keeps the value on one line, and bytes that are not UTF-8 are replaced
    // instead of throwing.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace format
