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

// Record types of an OMF XA file (OmfRecords.def).
enum class OmfRecord : std::uint8_t {
#define OMF_RECORD(Name, Type, Text) Name = Type,
#include "OmfRecords.def"
};

// Kinds of scope record 0x0A.
enum class ScopeKind : std::uint8_t {
#define OMF_SCOPE_KIND(Name, Kind, Text) Name = Kind,
#include "OmfRecords.def"
};

// The name of an OMF XA record type, or null for a type that is not one.
inline const char* omfRecordName(std::uint8_t type) {
    switch (type) {
#define OMF_RECORD(Name, Type, Text) case Type: return Text;
#include "OmfRecords.def"
    }
    return nullptr;
}

// The name of a scope kind: "module start", ..., or null.
inline const char* scopeKindName(std::uint32_t kind) {
    switch (kind) {
#define OMF_SCOPE_KIND(Name, Kind, Text) case Kind: return Text;
#include "OmfRecords.def"
    }
    return nullptr;
}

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
