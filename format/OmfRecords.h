// The records of an OMF XA file, as the converter writes them and the tools
// read them. Every record has the same frame:
//
//   type(1) length(2, low byte first: the bytes after it, checksum included)
//   content checksum(1, the plain sum of all bytes before it)
//
// Type definition records 0x20 carry one more byte after the length field:
// the count of the bytes between it and the checksum, modulo 256.
#ifndef MARLOCK_FORMAT_OMF_RECORDS_H
#define MARLOCK_FORMAT_OMF_RECORDS_H

#include <cstdint>

namespace format {

// Record types of an OMF XA file.
enum class OmfRecord : std::uint8_t {
    FileEnd = 0x04,        // n path(n)
    Code = 0x06,           // 06 firstWord(2) address(4) code bytes
    Scope = 0x0A,          // 02 kind attribute n name(n)
    Symbols = 0x12,        // kind layout entries
    TypeDefinition = 0x20, // inner(1) 06 ownIndex(2) fields of the kind
    Banner = 0x37,         // 01 0222 41 n banner(n)
    FileHeader = 0xFF,     // 01 01 n path(n)
};

// Kinds of scope record 0x0A.
enum class ScopeKind : std::uint8_t {
    ModuleStart = 0,
    ScopeOpen = 1,
    ScopeOpenZero = 2, // a scope named "0"
    ModuleEnd = 3,
    ScopeClose = 4,
    ScopeCloseZero = 5,
};

// Layout bytes of symbol record 0x12: the shape of its entries.
enum class SymbolLayout : std::uint8_t {
    Named = 0x09,    // 00 00 space address(4) typeIndex(2) n name(n)
    Numbered = 0x0A, // 00 00 address(4) number(4, low byte first)
};

// The fixed first content bytes of records 0x06, 0x0A and 0x20.
constexpr std::uint8_t kCodeOpening = 0x06;
constexpr std::uint8_t kScopeOpening = 0x02;
constexpr std::uint8_t kTypeDefinitionOpening = 0x06;

} // namespace format

#endif
