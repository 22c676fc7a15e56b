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

// Record types that the converter knows (AomfRecords.def). Any other type
// byte ends a conversion.
enum class AomfRecord : std::uint8_t {
#define AOMF_RECORD(Name, Type, Text, Reading) Name = Type,
#include "AomfRecords.def"
};

// Kinds of symbol records (0x72, 0x75).
enum class SymbolKind : std::uint8_t {
#define AOMF_SYMBOL_KIND(Name, Kind) Name = Kind,
#include "AomfRecords.def"
};

// Kinds of type definition records (0x76).
enum class TypeDefinitionKind : std::uint8_t {
#define AOMF_TYPE_DEFINITION(Name, Kind, Text) Name = Kind,
#include "AomfRecords.def"
};

// The name of an AOMF record type, or null for a type that is not one.
inline const char* aomfRecordName(std::uint8_t type) {
    switch (type) {
#define AOMF_RECORD(Name, Type, Text, Reading) case Type: return Text;
#include "AomfRecords.def"
    }
    return nullptr;
}

// The first content byte of a module attribute record 0xC8 that gives a
// module attribute 1.
constexpr std::uint8_t kAttributeOneMark = '0';

} // namespace format

#endif
