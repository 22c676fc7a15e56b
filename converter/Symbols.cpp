// Symbol records 0x72 and 0x75 become output record 0x12:
//
//   input:  72|75 length(2) kind body(length-2) checksum
//   output: 12 length(2) kind layout entries checksum
//
// Kinds 0x00 and 0x01 list named symbols (layout byte 0x09); kind 0x03 lists
// numbered addresses (layout byte 0x0A); format/AomfLayout.h reads them.
// An output that would not fit one record goes on in another record with
// the same two opening bytes.
#include "Converter.h"
#include "NameBytes.h"

using marlock::InternalError;

using format::aomf::NamedEntry;
using format::aomf::NumberedEntry;

namespace {
constexpr std::size_t kNumberedOutputEntry = 10; // output bytes of one entry

// 1 when the name's first character is '?' or '_', which takes the place of
// the leading "_" of the output name (see translateSymbolName), else 0: a
// number, so that the choice takes no branch, for names of both kinds come
// in any order.
MARLOCK_ALWAYS_INLINE std::size_t leadKept(const std::uint8_t* chars, std::size_t length) {
    const std::uint8_t first = length > 0 ? chars[0] : 0;
    return static_cast<std::size_t>((first == '?') | (first == '_'));
}

// Writes the output name of the `length` characters at `chars` at `to`:
// "_" and the characters after the first when `kept` (see leadKept), else
// after none. With `block`, a short name is copied as a block of kShortName
// bytes: both sides have room for it.
MARLOCK_ALWAYS_INLINE void writeSymbolName(std::uint8_t* to, const std::uint8_t* chars, std::size_t length,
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

MARLOCK_ALWAYS_INLINE void RecordConversion::startSymbolRecord(std::uint8_t kind, SymbolLayout layout) {
    record_.beginRecord(format::OmfRecord::Symbols);
    record_.putByte(kind);
    record_.putByte(static_cast<std::uint8_t>(layout));
}

MARLOCK_ALWAYS_INLINE void RecordConversion::beginNamedSymbols(std::uint8_t kind) {
    symbolKind_ = kind;
    startSymbolRecord(kind, SymbolLayout::Named);
}

// Entry in:  ignored(2) space(2) address(4) type(2) n name(n)
// Entry out: 00 00 space address(4) typeIndex(2) n' name'(n')
//
// An entry read whole where it lies is written at once; with room to read
// past its name (almost always; not at the end of the reader's window),
// the name is scanned and copied in whole blocks.
MARLOCK_ALWAYS_INLINE void RecordConversion::namedSymbol(const NamedEntry& entry) {
    const std::uint8_t outSpace = CConverter::translateSpace(entry.space());
    const std::uint32_t outType = CConverter::translateType(entry.type());
    const std::uint8_t* name = entry.name();
    const std::size_t length = entry.padded
                                   ? marlock::lengthBeforeNulPadded(name, entry.nameCount())
                                   : marlock::lengthBeforeNul(name, entry.nameCount());
    const std::size_t kept = leadKept(name, length);
    const std::size_t outLength = length + 1 - kept;
    if (outLength > 255)
        marlock::fatalError(InternalError::SymbolDescription);
    if (10 + outLength > record_.room()) {
        record_.endRecord();
        startSymbolRecord(symbolKind_, SymbolLayout::Named);
    }
    const bool block = entry.padded && record_.room() >= 10 + 1 + marlock::kShortName;
    std::uint8_t* at = record_.extend(10 + outLength);
    at[0] = 0x00;
    at[1] = 0x00;
    at[2] = outSpace;
    std::memcpy(at + 3, entry.address(), 4); // most significant byte first
    at[7] = static_cast<std::uint8_t>(outType);
    at[8] = static_cast<std::uint8_t>(outType >> 8);
    at[9] = static_cast<std::uint8_t>(outLength);
    writeSymbolName(at + 10, name, length, kept, block);
}

MARLOCK_ALWAYS_INLINE void RecordConversion::beginNumberedSymbols(const std::uint8_t*) {
    symbolKind_ = static_cast<std::uint8_t>(SymbolKind::Numbered);
    startSymbolRecord(symbolKind_, SymbolLayout::Numbered);
}

// Entry in:  number(2, LE) address(4)
// Entry out: 00 00 address(4) number(4, LE)
MARLOCK_ALWAYS_INLINE void RecordConversion::numberedSymbol(const NumberedEntry& entry) {
    if (kNumberedOutputEntry > record_.room()) {
        record_.endRecord();
        startSymbolRecord(symbolKind_, SymbolLayout::Numbered);
    }
    std::uint8_t* at = record_.extend(kNumberedOutputEntry);
    at[0] = 0x00;
    at[1] = 0x00;
    std::memcpy(at + 2, entry.address(), 4); // most significant byte first
    at[6] = entry.at[0];                     // the number, as a 32-bit value low byte first
    at[7] = entry.at[1];
    at[8] = 0x00;
    at[9] = 0x00;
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

template void format::aomf::readSymbols(CInputReader&, RecordConversion&,
                                        format::aomf::State&);
