// Builds AOMF input records for the tests: each helper takes the record's
// fields and fills in the type byte, the length field and a checksum, so a
// test reads like the record it describes. Expected output bytes are never
// built here; tests write them out by hand.
#ifndef MARLOCK_TESTS_RECORD_BUILDER_H
#define MARLOCK_TESTS_RECORD_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace aomf {

using Bytes = std::vector<std::uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes byte(std::uint8_t b) { return {b}; }
inline Bytes wordLE(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
inline Bytes dwordBE(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
inline Bytes zeros(std::size_t n) { return Bytes(n, 0); }
// A name: count byte, then the characters.
inline Bytes name(const std::string& s) {
    Bytes b{std::uint8_t(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// type, length = content + checksum (low byte first), content, checksum.
// The checksum makes the record sum to 0, as AOMF tools write it; the
// converter never looks at it.
inline Bytes record(std::uint8_t type, const Bytes& content) {
    const std::size_t length = content.size() + 1;
    Bytes r = cat({byte(type), wordLE(std::uint16_t(length)), content});
    std::uint8_t sum = 0;
    for (std::uint8_t b : r)
        sum = std::uint8_t(sum + b);
    r.push_back(std::uint8_t(-sum));
    return r;
}

// The record that opens every AOMF file.
inline Bytes fileStart() { return record(0xC4, cat({name("blink"), zeros(2)})); }
inline Bytes moduleStart(const std::string& module) { return record(0xC0, name(module)); }
// First content byte '0' gives attribute 1, anything else attribute 2.
inline Bytes moduleAttribute(std::uint8_t first) { return record(0xC8, {first, 0x00}); }
// 0xC6 is taken to be exactly five bytes: type, length, two more.
inline Bytes moduleEnd() { return {0xC6, 0x02, 0x00, 0x00, 0x38}; }
inline Bytes scopeOpen(const std::string& scope) {
    return record(0x70, cat({zeros(10), name(scope)}));
}
inline Bytes scopeClose() { return record(0x71, zeros(2)); }
inline Bytes passedOver(std::uint8_t type, std::size_t contentBytes) {
    return record(type, Bytes(contentBytes, 0xA5));
}
// Passed-over records 0x32 of exactly `bytes` bytes in all (4 at least),
// none longer than its length field can say.
inline Bytes filler(std::size_t bytes) {
    Bytes out;
    while (bytes > 0) {
        std::size_t size = bytes < 60000 ? bytes : 60000;
        if (bytes - size != 0 && bytes - size < 4)
            size -= 4; // leaves enough for a last record
        const Bytes one = passedOver(0x32, size - 4);
        out.insert(out.end(), one.begin(), one.end());
        bytes -= size;
    }
    return out;
}

inline Bytes code(std::uint16_t firstWord, std::uint32_t address, const Bytes& codeBytes) {
    return record(0x66, cat({wordLE(firstWord), zeros(2), dwordBE(address), codeBytes}));
}

// Symbol entry of kinds 0x00 and 0x01.
inline Bytes namedSymbol(std::uint16_t space, std::uint32_t address, std::uint16_t type,
                         const std::string& symbol) {
    return cat({zeros(2), wordLE(space), dwordBE(address), wordLE(type), name(symbol)});
}
// Symbol entry of kind 0x03.
inline Bytes numberedSymbol(std::uint16_t number, std::uint32_t address) {
    return cat({wordLE(number), dwordBE(address)});
}
// Symbol record 0x72 (or 0x75): kind, then the body.
inline Bytes symbols(std::uint8_t kind, const Bytes& body, std::uint8_t type = 0x72) {
    return record(type, cat({byte(kind), body}));
}
// Kind 0x03 body: the four ignored bytes, then the entries.
inline Bytes numberedBody(const Bytes& entries) { return cat({zeros(4), entries}); }

// Type definition record 0x76: kind, then the body.
inline Bytes typeDefinition(std::uint8_t kind, const Bytes& body) {
    return record(0x76, cat({byte(kind), body}));
}
inline Bytes member(std::uint16_t type, std::uint32_t value, const std::string& memberName) {
    return cat({zeros(2), wordLE(type), dwordBE(value), name(memberName)});
}
inline Bytes memberList(std::initializer_list<Bytes> members) {
    Bytes body = wordLE(std::uint16_t(members.size()));
    for (const Bytes& m : members)
        body.insert(body.end(), m.begin(), m.end());
    return typeDefinition(0x20, body);
}
inline Bytes spaceTyped(std::uint16_t space, std::uint16_t type, std::uint8_t size) {
    return typeDefinition(0x21, cat({wordLE(space), wordLE(type), byte(size), byte(0)}));
}
inline Bytes valueChain(std::uint16_t elementType, const std::vector<std::uint32_t>& values) {
    Bytes body = cat({byte(std::uint8_t(values.size())), byte(0), wordLE(elementType)});
    for (std::uint32_t v : values)
        body = cat({body, dwordBE(v)});
    return typeDefinition(0x22, body);
}
inline Bytes typeWithMembers(std::uint16_t leadingType, std::uint16_t listCode) {
    return typeDefinition(0x23, cat({wordLE(leadingType), wordLE(listCode)}));
}
inline Bytes namedWithMembers(std::uint32_t value, const std::string& typeName) {
    return typeDefinition(0x25, cat({dwordBE(value), zeros(2), name(typeName)}));
}
inline Bytes typeWithParameters(std::uint16_t type, std::uint8_t first, std::uint8_t second) {
    return typeDefinition(0x26, cat({wordLE(type), byte(first), byte(second)}));
}

} // namespace aomf

// Builds OMF XA records, for the tests of the tools that read such files
// (dump, check). Unlike AOMF, the checksum is the plain sum of the bytes
// before it.
namespace omf {

using aomf::Bytes;

// type, length = content + checksum (low byte first), content, checksum.
inline Bytes record(std::uint8_t type, const Bytes& content) {
    const std::size_t length = content.size() + 1;
    Bytes r = aomf::cat({aomf::byte(type), aomf::wordLE(std::uint16_t(length)), content});
    std::uint8_t sum = 0;
    for (std::uint8_t b : r)
        sum = std::uint8_t(sum + b);
    r.push_back(sum);
    return r;
}

inline Bytes fileHeader(const std::string& path) {
    return record(0xFF, aomf::cat({{0x01, 0x01}, aomf::name(path)}));
}
inline Bytes fileEnd(const std::string& path) { return record(0x04, aomf::name(path)); }
// Kinds: 0 module start, 1 scope open, 3 module end, 4 scope close.
inline Bytes scope(std::uint8_t kind, const std::string& scopeName, std::uint8_t attribute = 1) {
    return record(0x0A, aomf::cat({{0x02, kind, attribute}, aomf::name(scopeName)}));
}
// Record 0x20 with its inner length byte right: the count of the bytes
// after it, checksum excluded.
inline Bytes typeDefinition(std::uint16_t ownIndex, const Bytes& fields) {
    const Bytes after = aomf::cat({{0x06}, aomf::wordLE(ownIndex), fields});
    return record(0x20, aomf::cat({aomf::byte(std::uint8_t(after.size())), after}));
}

} // namespace omf

#endif
