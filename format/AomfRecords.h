// The records of an AOMF object file, as the converter and the tools read
// them. Every record has the same frame:
//
//   type(1) length(2, low byte first: the bytes after it, checksum included)
//   content checksum(1)
//
// Fields of more than one byte are stored low byte first, but for addresses
// and values, which are stored most significant byte first.
#ifndef MARLOCK_FORMAT_AOMF_RECORDS_H
#define MARLOCK_FORMAT_AOMF_RECORDS_H

#include <cstdint>

namespace format {

// Record types that the converter knows. Any other type byte ends a
// conversion.
enum class AomfRecord : std::uint8_t {
    Passed32 = 0x32,        // passed over
    Passed42 = 0x42,        // passed over
    Code = 0x66,            // firstWord(2) ignored(2) address(4) code bytes
    ScopeOpen = 0x70,       // ignored(10) n name(n)
    ScopeClose = 0x71,      // nothing that is used
    Symbols = 0x72,         // kind, then entries of that kind
    SymbolsAlso = 0x75,     // the same as 0x72
    TypeDefinition = 0x76,  // kind, then the fields of that kind
    Passed9A = 0x9A,        // passed over
    Passed9C = 0x9C,        // passed over
    ModuleStart = 0xC0,     // n name(n)
    FileStart = 0xC4,       // the first record of every file; passed over
    ModuleEnd = 0xC6,       // taken to be five bytes long, whatever its length says
    ModuleAttribute = 0xC8, // first content byte '0': attribute 1, else 2
};

// Kinds of symbol records (0x72, 0x75).
enum class SymbolKind : std::uint8_t {
    Named0 = 0x00,   // entries: ignored(2) space(2) address(4) type(2) n name(n)
    Named1 = 0x01,   // the same layout
    Numbered = 0x03, // ignored(4), then entries: number(2) address(4)
};

// Kinds of type definition records (0x76).
enum class TypeDefinitionKind : std::uint8_t {
    MemberList = 0x20,         // stores members for the next 0x23 or 0x25
    SpaceTyped = 0x21,         // space, type and a size byte
    ValueChain = 0x22,         // element type and a list of values
    TypeWithMembers = 0x23,    // leading type and the stored members' types
    NamedWithMembers = 0x25,   // value, name and the stored members
    TypeWithParameters = 0x26, // type and two parameter bytes
};

// The first content byte of a module attribute record 0xC8 that gives a
// module attribute 1.
constexpr std::uint8_t kAttributeOneMark = '0';

} // namespace format

#endif
