// Symbol records 0x72 and 0x75 become output record 0x12:
//
//   input:  72|75 length(2) kind body(length-2) checksum
//   output: 12 length(2) kind layout entries checksum
//
// Kinds 0x00 and 0x01 list named symbols (layout byte 0x09); kind 0x03 lists
// numbered addresses (layout byte 0x0A). Entries must fill the body exactly:
// anything else is malformed, and the handler stops before reading past its
// record. An output that would not fit one record goes on in another record
// with the same two opening bytes.
#include "Converter.h"

using marlock::InternalError;

namespace {
constexpr std::uint8_t kNamedLayout = 0x09;
constexpr std::uint8_t kNumberedLayout = 0x0A;
constexpr std::uint32_t kNamedEntryFixed = 11;   // input bytes before the name
constexpr std::uint32_t kNumberedHeader = 4;     // ignored bytes before the entries
constexpr std::uint32_t kNumberedEntry = 6;      // input bytes of one entry
constexpr std::size_t kNumberedOutputEntry = 10; // output bytes of one entry
} // namespace

void CConverter::convertSymbols() {
    const std::uint16_t length = input.readWordLE();
    if (length < 2) // not even the kind byte and the checksum fit
        marlock::fatalError(InternalError::SymbolDescription);
    const std::uint8_t kind = input.readByte();
    const std::uint32_t body = length - 2u;
    switch (static_cast<SymbolKind>(kind)) {
    case SymbolKind::Named0:
    case SymbolKind::Named1:
        convertNamedSymbols(kind, body);
        break;
    case SymbolKind::Numbered:
        convertNumberedSymbols(body);
        break;
    default:
        marlock::fatalError(InternalError::SymbolDescription);
    }
}

void CConverter::startSymbolRecord(std::uint8_t kind, std::uint8_t layout) {
    record.beginRecord(OmfRecord::Symbols);
    record.putByte(kind);
    record.putByte(layout);
}

// Entry in:  ignored(2) space(2) address(4) type(2) n name(n)
// Entry out: 00 00 space address(4) typeIndex(2) n' name'(n')
void CConverter::convertNamedSymbols(std::uint8_t kind, std::uint32_t body) {
    startSymbolRecord(kind, kNamedLayout);
    while (body > 0) {
        if (body < kNamedEntryFixed)
            marlock::fatalError(InternalError::SymbolDescription);
        input.skipWord();
        const std::uint16_t space = input.readWordLE();
        const std::uint32_t address = input.readDwordBE();
        const std::uint16_t type = input.readWordLE();
        const std::uint8_t nameLength = input.readByte();
        if (kNamedEntryFixed + nameLength > body)
            marlock::fatalError(InternalError::SymbolDescription);
        char buffer[1 + 256]; // room for a "_" before the name
        char* const name = buffer + 1;
        const std::size_t length = input.readChars(nameLength, name);
        body -= kNamedEntryFixed + nameLength;

        const std::uint8_t outSpace = translateSpace(space);
        const std::uint32_t outType = translateType(type);
        const std::string_view outName = translateSymbolName(name, length);
        if (outName.size() > 255)
            marlock::fatalError(InternalError::SymbolDescription);
        if (10 + outName.size() > record.room()) {
            record.endRecord(output);
            startSymbolRecord(kind, kNamedLayout);
        }
        record.putWordLE(0);
        record.putByte(outSpace);
        record.putDwordBE(address);
        record.putWordLE(outType);
        record.putName(outName.data(), outName.size());
    }
    record.endRecord(output);
    input.skipByte();
}

// Body in:   ignored(4), then entries number(2, LE) address(4)
// Entry out: 00 00 address(4) number(4, LE)
void CConverter::convertNumberedSymbols(std::uint32_t body) {
    if (body < kNumberedHeader || (body - kNumberedHeader) % kNumberedEntry != 0)
        marlock::fatalError(InternalError::SymbolDescription);
    input.skipWord();
    input.skipWord();
    body -= kNumberedHeader;
    startSymbolRecord(static_cast<std::uint8_t>(SymbolKind::Numbered), kNumberedLayout);
    for (; body > 0; body -= kNumberedEntry) {
        const std::uint16_t number = input.readWordLE();
        const std::uint32_t address = input.readDwordBE();
        if (kNumberedOutputEntry > record.room()) {
            record.endRecord(output);
            startSymbolRecord(static_cast<std::uint8_t>(SymbolKind::Numbered), kNumberedLayout);
        }
        record.putWordLE(0);
        record.putDwordBE(address);
        record.putDwordLE(number);
    }
    record.endRecord(output);
    input.skipByte();
}

// "?name" becomes "_name", "_name" stays, anything else gains a leading "_".
std::string_view CConverter::translateSymbolName(char* name, std::size_t length) {
    if (length > 0 && name[0] == '?') {
        name[0] = '_';
        return {name, length};
    }
    if (length > 0 && name[0] == '_')
        return {name, length};
    name[-1] = '_';
    return {name - 1, length + 1};
}

std::string CConverter::translateSymbolName(const std::string& name) {
    std::string buffer = ' ' + name;
    return std::string(translateSymbolName(buffer.data() + 1, name.size()));
}
