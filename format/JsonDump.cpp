#include "JsonDump.h"

#include <nlohmann/json.hpp>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace format {
namespace {

using Json = nlohmann::ordered_json;

// Each byte as the character of the same code, in UTF-8.
std::string bytesAsCharacters(const std::string& bytes) {
    std::string utf8;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// A file's name as given, in UTF-8: on Windows it is in the system's code
// page; elsewhere it is taken as UTF-8 already, and dump() replaces bytes
// that are not.
std::string fileName(const std::string& name) {
#if defined(_WIN32)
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

std::string hexString(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

Json value(const Field& f) {
    switch (f.kind) {
    case Field::Kind::Number:
        return f.number;
    case Field::Kind::Text:
        return bytesAsCharacters(f.text);
    case Field::Kind::Bytes:
        return hexString(f.bytes);
    }
    return nullptr;
}

Json object(const FieldList& list) {
    Json o = Json::object();
    for (const Field& f : list.fields)
        o[f.key] = value(f);
    return o;
}

std::string dumped(const Json& line) {
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string jsonLine(const DecodedRecord& d, const std::string* file) {
    Json line = Json::object();
    if (file)
        line["file"] = fileName(*file);
    line["offset"] = d.offset;
    line["type"] = d.type;
    line["name"] = d.typeName();
    if (d.hasLength)
        line["length"] = d.length;
    if (d.hasChecksum) {
        line["checksum"] = d.checksum;
        if (d.format == Format::Omf)
            line["checksum_ok"] = d.checksumRight();
    }
    if (!d.decoded) {
        line["error"] = d.reason;
        line["raw"] = hexString(d.raw);
        return dumped(line);
    }
    Json fields = object(d.fields);
    if (!d.entriesKey.empty()) {
        Json entries = Json::array();
        for (const FieldList& e : d.entries)
            entries.push_back(object(e));
        fields[d.entriesKey] = std::move(entries);
    }
    line["fields"] = std::move(fields);
    return dumped(line);
}

} // namespace format
