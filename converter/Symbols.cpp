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
#include "NameBytes.h"

using marlock::InternalError;

namespace {
constexpr std::uint32_t kNamedEntryFixed = 11;   // input bytes before the name
constexpr std::uint32_t kNumberedHeader = 4;     // ignored bytes before the entries
constexpr std::uint32_t kNumberedEntry = 6;      // input bytes of one entry
constexpr std::size_t kNumberedOutputEntry = 10; // output bytes of one entry

// 1 when the name's first character is '?' or '_', which takes the place of
// the leading "_" of the output name (see translateSymbolName), else 0: a
// number, so that the choice takes no branch, for names of both kinds come
// in any order.
std::size_t leadKept(const std::uint8_t* chars, std::size_t length) {
    const std::uint8_t first = length > 0 ? chars[0] : 0;
    return static_cast<std::size_t>((first == '?') | (first == '_'));
}

// Writes the output name of the `length` characters at `chars` at `to`:
// "_" and the characters after the first when `kept` (see leadKept), else
// after none. With `block`, a short name is copied as a block of kShortName
// bytes: both sides have room for it.
void writeSymbolName(std::uint8_t* to, const std::uint8_t* chars, std::size_t length,
                     std::size_t kept, bool block) {
    const std::uint8_t* from = chars + kept;
    const std::size_t count = length - kept;
    to[0] = '_';
    if (block && count <= marlock::kShortName)
        std::memcpy(to + 1, from, marlock::kShortName);
    else
        marlock::copyBytes(to + 1, from, count);
}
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

void CConverter::startSymbolRecord(std::uint8_t kind, SymbolLayout layout) {
    record.beginRecord(OmfRecord::Symbols);
    record.putByte(kind);
    record.putByte(static_cast<std::uint8_t>(layout));
}


// Entry in:  ignored(2) space(2) address(4) type(2) n name(n)
// Entry out: 00 00 space address(4) typeIndex(2) n' name'(n')
//
// An entry that lies whole in the reader's window is taken from there at
// once; one that crosses its end, or the input's, is read field by field.
void CConverter::convertNamedSymbols(std::uint8_t kind, std::uint32_t body) {
    startSymbolRecord(kind, SymbolLayout::Named);
    while (body > 0) {
        if (body < kNamedEntryFixed)
            marlock::fatalError(InternalError::SymbolDescription);
        const std::uint8_t* fixed = input.lookAt(kNamedEntryFixed);
        const std::uint8_t* entry =
            fixed ? input.lookAt(kNamedEntryFixed + fixed[kNamedEntryFixed - 1]) : nullptr;
        if (!entry) {
            convertNamedSymbolByFields(kind, body);
            continue;
        }
        const std::uint8_t nameLength = entry[kNamedEntryFixed - 1];
        if (kNamedEntryFixed + nameLength > body)
            marlock::fatalError(InternalError::SymbolDescription);
        // With room to read past the name, it is scanned and copied in whole
        // blocks (almost always; not at the end of the window).
        const bool padded =
            input.lookAt(kNamedEntryFixed + nameLength + marlock::kShortName) != nullptr;
        input.advance(kNamedEntryFixed + nameLength);
        body -= kNamedEntryFixed + nameLength;

        const std::uint8_t outSpace = translateSpace(entry[2] | entry[3] << 8);
        const std::uint32_t outType = translateType(entry[8] | entry[9] << 8);
        const std::uint8_t* name = entry + kNamedEntryFixed;
        const std::size_t length = padded ? marlock::lengthBeforeNulPadded(name, nameLength)
                                          : marlock::lengthBeforeNul(name, nameLength);
        const std::size_t kept = leadKept(name, length);
        const std::size_t outLength = length + 1 - kept;
        if (outLength > 255)
            marlock::fatalError(InternalError::SymbolDescription);
        if (10 + outLength > record.room()) {
            record.endRecord();
            startSymbolRecord(kind, SymbolLayout::Named);
        }
        const bool block = padded && record.room() >= 10 + 1 + marlock::kShortName;
        std::uint8_t* at = record.extend(10 + outLength);
        at[0] = 0x00;
        at[1] = 0x00;
        at[2] = outSpace;
        std::memcpy(at + 3, entry + 4, 4); // the address, most significant byte first
        at[7] = static_cast<std::uint8_t>(outType);
        at[8] = static_cast<std::uint8_t>(outType >> 8);
        at[9] = static_cast<std::uint8_t>(outLength);
        writeSymbolName(at + 10, name, length, kept, block);
    }
    record.endRecord();
    input.skipByte();
}

// One entry of a named symbol record, read field by field.
void CConverter::convertNamedSymbolByFields(std::uint8_t kind, std::uint32_t& body) {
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
        record.endRecord();
        startSymbolRecord(kind, SymbolLayout::Named);
    }
    record.putWordLE(0);
    record.putByte(outSpace);
    record.putDwordBE(address);
    record.putWordLE(outType);
    record.putName(outName.data(), outName.size());
}

// Body in:   ignored(4), then entries number(2, LE) address(4)
// Entry out: 00 00 address(4) number(4, LE)
void CConverter::convertNumberedSymbols(std::uint32_t body) {
    if (body < kNumberedHeader || (body - kNumberedHeader) % kNumberedEntry != 0)
        marlock::fatalError(InternalError::SymbolDescription);
    input.skipWord();
    input.skipWord();
    body -= kNumberedHeader;
    startSymbolRecord(static_cast<std::uint8_t>(SymbolKind::Numbered), SymbolLayout::Numbered);
    for (; body > 0; body -= kNumberedEntry) {
        // The entry as it lies in the window, or read field by field.
        std::uint8_t read[kNumberedEntry];
        const std::uint8_t* entry = input.lookAt(kNumberedEntry);
        if (entry) {
            input.advance(kNumberedEntry);
        } else {
            const std::uint16_t number = input.readWordLE();
            const std::uint32_t address = input.readDwordBE();
            read[0] = static_cast<std::uint8_t>(number);
            read[1] = static_cast<std::uint8_t>(number >> 8);
            read[2] = static_cast<std::uint8_t>(address >> 24);
            read[3] = static_cast<std::uint8_t>(address >> 16);
            read[4] = static_cast<std::uint8_t>(address >> 8);
            read[5] = static_cast<std::uint8_t>(address);
            entry = read;
        }
        if (kNumberedOutputEntry > record.room()) {
            record.endRecord();
            startSymbolRecord(static_cast<std::uint8_t>(SymbolKind::Numbered),
                              SymbolLayout::Numbered);
        }
        std::uint8_t* at = record.extend(kNumberedOutputEntry);
        at[0] = 0x00;
        at[1] = 0x00;
        std::memcpy(at + 2, entry + 2, 4); // the address, most significant byte first
        at[6] = entry[0];                  // the number, as a 32-bit value low byte first
        at[7] = entry[1];
        at[8] = 0x00;
        at[9] = 0x00;
    }
    record.endRecord();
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
