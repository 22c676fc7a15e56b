// How an AOMF file is read: the record loop and, for each record kind of
// AomfRecords.def, its fields in the order of its bytes, as a conversion
// reads them. This is the one description of the format: the conversion
// (converter/) reads through it to write OMF XA records, and the tools read
// through it to show, list, map and image a file (converter/FileReading.h),
// so that what they show is what a conversion reads.
//
// Each part is a function over a reader `In`, with the primitives and the
// end rule of CInputReader (converter/InputReader.h), and a consumer `Out`,
// which is handed each field as it is read, in that order: a conversion
// translates and writes as the fields come, and where the input ends or
// fails decides which error it stops with. The consumer's hooks:
//
//   beginRecord(offset, type)     the loop has read a known type byte
//   skip(in, count)               `count` bytes that a conversion passes
//                                 over: the consumer reads past them
//   fail(error, reason)           the record cannot be converted; does not
//                                 return
//
// and one or more per record kind, below. Fixed fields are read here and
// handed over as values; runs of bytes that a conversion copies (code) or
// passes over are consumed by the consumer, from `in`, where it wants them.
//
// Every record's frame is type(1) length(2, low byte first) ... checksum(1);
// records 0xC0, 0xC6, 0x70 and 0x76 are read by their fields, whatever their
// length field says, the others by their length field. The checksum is
// passed over.
#ifndef MARLOCK_FORMAT_AOMF_LAYOUT_H
#define MARLOCK_FORMAT_AOMF_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "AomfFaults.h"
#include "AomfRecords.h"
#include "ScopeTracker.h"
#include "Text.h"

namespace format {
namespace aomf {

// What the reading of a file knows between records.
struct State {
    ScopeTracker structure;
    // The AOMF type code that the next type definition defines: 0x80 for
    // the first of a module, one more for each definition after it, kind
    // 0x20 included.
    std::uint32_t typeCounter = 0x80;
    // How many members the latest member list (kind 0x20) stored for the
    // next kind 0x23 or 0x25, which uses them up.
    std::uint32_t memberCount = 0;
};

// A name: a count byte, then that many characters, which a conversion uses
// up to the first NUL among them.
struct Name {
    const char* chars = nullptr; // `count` characters
    std::uint8_t count = 0;
    std::size_t length = 0;      // before the first NUL
};

// A view of an entry whose fixed fields and name lie whole in memory, where
// the reader holds them or in a copy. `padded`: at least kReadAhead more
// bytes may be read after the name, so that it can be scanned and copied in
// whole blocks.
constexpr std::size_t kReadAhead = 32;

// Symbol records 0x72 and 0x75 of kinds 0x00 and 0x01, per entry:
//   ignored(2) space(2) address(4, most significant byte first) type(2) n name(n)
struct NamedEntry {
    static constexpr std::size_t kFixed = 11;
    const std::uint8_t* at;
    bool padded;

    const std::uint8_t* reserved() const { return at; } // 2 bytes
    // The first byte names the memory space; the second is not looked at.
    std::uint16_t space() const { return static_cast<std::uint16_t>(at[2] | at[3] << 8); }
    const std::uint8_t* address() const { return at + 4; } // 4 bytes
    std::uint16_t type() const { return static_cast<std::uint16_t>(at[8] | at[9] << 8); }
    std::uint8_t nameCount() const { return at[10]; }
    const std::uint8_t* name() const { return at + kFixed; }
};

// Symbol records of kind 0x03: ignored(4), then per entry
//   number(2, low byte first) address(4, most significant byte first)
struct NumberedEntry {
    static constexpr std::size_t kHeader = 4;
    static constexpr std::size_t kSize = 6;
    const std::uint8_t* at;

    std::uint16_t number() const { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
    const std::uint8_t* address() const { return at + 2; } // 4 bytes
};

// Type definitions of kind 0x20, per member:
//   ignored(2) type(2) value(4, most significant byte first) n name(n)
struct Member {
    static constexpr std::size_t kFixed = 9;
    const std::uint8_t* at;
    bool padded;

    const std::uint8_t* reserved() const { return at; } // 2 bytes
    std::uint16_t type() const { return static_cast<std::uint16_t>(at[2] | at[3] << 8); }
    std::uint32_t value() const {
        return std::uint32_t{at[4]} << 24 | std::uint32_t{at[5]} << 16 |
               std::uint32_t{at[6]} << 8 | at[7];
    }
    std::uint8_t nameCount() const { return at[8]; }
    const std::uint8_t* name() const { return at + kFixed; }
};

// What the loop found: a record, read; the end of the input; or a type
// byte that is not in AomfRecords.def, of which nothing more is read.
enum class Next { Record, End, Unknown };

namespace detail {

#if defined(__GNUC__)
#define MARLOCK_COLD __attribute__((cold, noinline))
#else
#define MARLOCK_COLD
#endif

// The record cannot be read: `reason`, with `value` in its place, as a
// number or in hex. Kept out of the loops that read records.
template <class Out>
[[noreturn]] MARLOCK_COLD void stop(Out& out, InternalError error, const char* reason,
                                    std::uint32_t value = 0, bool inHex = false) {
    std::string text = reason;
    const std::size_t at = text.find('#');
    if (at != std::string::npos)
        text.replace(at, 1, inHex ? hex(value) : std::to_string(value));
    out.fail(error, text);
}

// A name at the reader's position: its count byte and characters.
template <class In>
Name readName(In& in, char (&chars)[256]) {
    Name name;
    name.count = in.readByte();
    name.length = in.readChars(name.count, chars);
    name.chars = chars;
    return name;
}

inline std::string asUsed(const Name& name) { return std::string(name.chars, name.length); }

} // namespace detail

// 0x32, 0x42, 0x9A, 0x9C, 0xC4, 0xC8: type length(2) content checksum,
// passed over whole.
template <class In, class Out>
void readPassedOver(In& in, Out& out, State&) {
    out.skip(in, in.readWordLE());
}

// 0xC0: type length(2, not used) n name(n) checksum. A module attribute
// record 0xC8 directly after it gives the module's attribute by its first
// content byte: '0' is 1, anything else 2; without one it is 1. The look
// goes back, so the loop reads that record again and passes over it.
template <class In, class Out>
void readModuleStart(In& in, Out& out, State& state) {
    in.skipWord();
    char chars[256];
    const Name name = detail::readName(in, chars);
    in.skipByte();
    const std::uint64_t next = in.tellInput();
    std::uint8_t attribute = 1;
    if (in.readByte() == static_cast<std::uint8_t>(AomfRecord::ModuleAttribute)) {
        const std::uint32_t length = in.readWordLE();
        const std::uint8_t first = in.readByte();
        in.skipBytes(length - 1); // a length of 0 wraps and runs into the end
        attribute = first == kAttributeOneMark ? 1 : 2;
    }
    in.seekInput(next);
    state.structure.startModule(detail::asUsed(name), attribute);
    out.moduleStart(name, state);
}

// 0xC6: type length(2) content(1) checksum: five bytes, whatever the length
// says. Only the first after a module start ends the module, and a new
// module numbers its type definitions from 0x80 again.
template <class In, class Out>
void readModuleEnd(In& in, Out& out, State& state) {
    in.skipWord();
    const std::uint8_t content = in.readByte();
    in.skipByte();
    const bool ends = state.structure.endModule();
    out.moduleEnd(content, ends, state);
    if (ends)
        state.typeCounter = 0x80;
}

// 0x70: type length(2, not used) ignored(10) n name(n) checksum
template <class In, class Out>
void readScopeOpen(In& in, Out& out, State& state) {
    in.skipWord();
    std::uint8_t reserved[10];
    in.readBytes(reserved, sizeof reserved);
    char chars[256];
    const Name name = detail::readName(in, chars);
    state.structure.openScope(detail::asUsed(name));
    out.scopeOpen(reserved, name, state);
    in.skipByte();
}

// 0x71: type length(2) content checksum, passed over; it closes the
// innermost open scope.
template <class In, class Out>
void readScopeClose(In& in, Out& out, State& state) {
    out.skip(in, in.readWordLE());
    const std::string name = state.structure.closeScope();
    out.scopeClose(name, state);
}

// 0x66: type length(2) firstWord(2) ignored(2) address(4, most significant
// byte first) code(length - 9) checksum
template <class In, class Out>
void readCode(In& in, Out& out, State&) {
    const std::uint16_t length = in.readWordLE();
    const std::uint16_t firstWord = in.readWordLE();
    const std::uint16_t reserved = in.readWordLE();
    const std::uint32_t address = in.readDwordBE();
    // The fixed fields take 9 of the counted bytes with the checksum.
    if (length <= 9)
        detail::stop(out, InternalError::CodeConversion,
                     length < 3   ? "the record ends inside the first word"
                     : length < 5 ? "the record ends inside reserved"
                     : length < 9 ? "the record ends inside the address"
                                  : "the record holds no code byte");
    out.code(in, firstWord, reserved, address, length - 9u);
    in.skipByte();
    out.endCode();
}

namespace detail {

// An entry of kinds 0x00 and 0x01 that does not lie whole in the reader's
// block: read into a copy under the reader's end rule, its name's count
// checked before the name is read.
template <class In, class Out>
MARLOCK_COLD void readNamedEntryByFields(In& in, Out& out, std::uint32_t& body) {
    std::uint8_t copy[NamedEntry::kFixed + 255];
    in.readBytes(copy, NamedEntry::kFixed);
    const std::uint8_t count = copy[NamedEntry::kFixed - 1];
    if (NamedEntry::kFixed + count > body)
        stop(out, InternalError::SymbolDescription, "an entry's name runs past the record");
    in.readBytes(copy + NamedEntry::kFixed, count);
    body -= NamedEntry::kFixed + count;
    out.namedSymbol(NamedEntry{copy, false});
}

// Kinds 0x00 and 0x01: the entries must fill the body exactly. An entry
// that lies whole in the reader's block is taken from there at once.
template <class In, class Out>
void readNamedSymbols(In& in, Out& out, std::uint8_t kind, std::uint32_t body) {
    out.beginNamedSymbols(kind);
    while (body > 0) {
        if (body < NamedEntry::kFixed)
            stop(out, InternalError::SymbolDescription,
                 "the last # byte(s) of the entries hold no whole entry", body);
        const std::uint8_t* head = in.lookAt(NamedEntry::kFixed);
        const std::uint8_t* at =
            head ? in.lookAt(NamedEntry::kFixed + head[NamedEntry::kFixed - 1]) : nullptr;
        if (!at) {
            readNamedEntryByFields(in, out, body);
            continue;
        }
        const std::uint8_t count = at[NamedEntry::kFixed - 1];
        if (NamedEntry::kFixed + count > body)
            stop(out, InternalError::SymbolDescription, "an entry's name runs past the record");
        const bool padded = in.lookAt(NamedEntry::kFixed + count + kReadAhead) != nullptr;
        in.advance(NamedEntry::kFixed + count);
        body -= NamedEntry::kFixed + count;
        out.namedSymbol(NamedEntry{at, padded});
    }
    out.endSymbols();
    in.skipByte();
}

// Kind 0x03: the header and whole entries must fill the body exactly.
template <class In, class Out>
void readNumberedSymbols(In& in, Out& out, std::uint32_t body) {
    if (body < NumberedEntry::kHeader || (body - NumberedEntry::kHeader) % NumberedEntry::kSize != 0)
        stop(out, InternalError::SymbolDescription,
             "a body of # bytes is not a header of 4 and entries of 6 bytes", body);
    std::uint8_t header[NumberedEntry::kHeader];
    in.readBytes(header, sizeof header);
    body -= NumberedEntry::kHeader;
    out.beginNumberedSymbols(header);
    for (; body > 0; body -= NumberedEntry::kSize) {
        std::uint8_t copy[NumberedEntry::kSize];
        const std::uint8_t* at = in.lookAt(NumberedEntry::kSize);
        if (at) {
            in.advance(NumberedEntry::kSize);
        } else {
            in.readBytes(copy, sizeof copy);
            at = copy;
        }
        out.numberedSymbol(NumberedEntry{at});
    }
    out.endSymbols();
    in.skipByte();
}

} // namespace detail

// 0x72 and 0x75, the same: type length(2) kind body(length - 2) checksum
template <class In, class Out>
void readSymbols(In& in, Out& out, State&) {
    const std::uint16_t length = in.readWordLE();
    if (length < 2) // not even the kind byte and the checksum fit
        detail::stop(out, InternalError::SymbolDescription,
                     "the length field # leaves no room for the kind", length);
    const std::uint8_t kind = in.readByte();
    const std::uint32_t body = length - 2u;
    switch (static_cast<SymbolKind>(kind)) {
    case SymbolKind::Named0:
    case SymbolKind::Named1:
        detail::readNamedSymbols(in, out, kind, body);
        return;
    case SymbolKind::Numbered:
        detail::readNumberedSymbols(in, out, body);
        return;
    }
    detail::stop(out, InternalError::SymbolDescription, "symbol kind # is not converted", kind, true);
}

// Type definition record 0x76: type length(2, not used) kind, then the
// fields of the kind (below), then the checksum. Each defines the next type
// code of its module, kind 0x20 included.

// Kind 0x20: count(2), then `count` members (Member); stores them for the
// next kind 0x23 or 0x25.
template <class In, class Out>
void readMemberList(In& in, Out& out, State& state) {
    const std::uint16_t count = in.readWordLE();
    state.memberCount = 0; // the store and its count agree even if a member fails
    out.beginMembers(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t copy[Member::kFixed + 255];
        const std::uint8_t* head = in.lookAt(Member::kFixed);
        const std::uint8_t* whole = head ? in.lookAt(Member::kFixed + head[Member::kFixed - 1]) : nullptr;
        if (whole) {
            const Member member{whole, in.lookAt(Member::kFixed + whole[Member::kFixed - 1] +
                                                 kReadAhead) != nullptr};
            in.advance(Member::kFixed + member.nameCount());
            out.memberType(i, member.type());
            out.member(i, member);
            continue;
        }
        // The type is taken as soon as it is read, before the value and name.
        in.readBytes(copy, 4);
        out.memberType(i, Member{copy, false}.type());
        in.readBytes(copy + 4, Member::kFixed - 4);
        in.readBytes(copy + Member::kFixed, copy[Member::kFixed - 1]);
        out.member(i, Member{copy, false});
    }
    state.memberCount = count;
    in.skipByte();
    out.endMembers();
}

// Kind 0x21: space(2) type(2) size(1) ignored(1)
template <class In, class Out>
void readSpaceTyped(In& in, Out& out, State& state) {
    const std::uint16_t space = in.readWordLE();
    const std::uint16_t type = in.readWordLE();
    const std::uint8_t size = in.readByte();
    out.spaceTyped(space, type, size, state);
    const std::uint8_t ignored = in.readByte();
    in.skipByte();
    out.endSpaceTyped(ignored);
}

// Kind 0x22: count(1) ignored(1) elementType(2) values(4 each, most
// significant byte first, `count` of them)
template <class In, class Out>
void readValueChain(In& in, Out& out, State& state) {
    const std::uint8_t count = in.readByte();
    const std::uint8_t ignored = in.readByte();
    const std::uint16_t elementType = in.readWordLE();
    std::uint32_t values[255];
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = in.readDwordBE();
    out.valueChain(ignored, elementType, values, count, state);
    in.skipByte();
}

// Kind 0x23: leadingType(2) listCode(2); uses up the stored members.
template <class In, class Out>
void readTypeWithMembers(In& in, Out& out, State& state) {
    out.beginTypeWithMembers(state);
    out.leadingType(in.readWordLE(), state);
    out.listCode(in.readWordLE(), state);
    in.skipByte();
    out.endTypeDefinition();
    state.memberCount = 0;
}

// Kind 0x25: value(4, most significant byte first) ignored(2) n name(n);
// uses up the stored members.
template <class In, class Out>
void readNamedWithMembers(In& in, Out& out, State& state) {
    out.beginNamedWithMembers(state);
    const std::uint32_t value = in.readDwordBE();
    const std::uint16_t reserved = in.readWordLE();
    char chars[256];
    const Name name = detail::readName(in, chars);
    out.namedWithMembers(value, reserved, name, state);
    in.skipByte();
    out.endTypeDefinition();
    state.memberCount = 0;
}

// Kind 0x26: type(2) first(1) second(1)
template <class In, class Out>
void readTypeWithParameters(In& in, Out& out, State& state) {
    const std::uint16_t type = in.readWordLE();
    const std::uint8_t first = in.readByte();
    const std::uint8_t second = in.readByte();
    out.typeWithParameters(type, first, second, state);
    in.skipByte();
    out.endTypeDefinition();
}

template <class In, class Out>
void readTypeDefinition(In& in, Out& out, State& state) {
    out.beginTypeDefinition(state);
    in.skipWord();
    const std::uint8_t kind = in.readByte();
    out.typeDefinitionKind(kind);
    switch (static_cast<TypeDefinitionKind>(kind)) {
#define AOMF_TYPE_DEFINITION(Name, Kind, Text)                                                     \
    case TypeDefinitionKind::Name:                                                                 \
        read##Name(in, out, state);                                                                \
        ++state.typeCounter;                                                                          \
        return;
#include "AomfRecords.def"
    }
    detail::stop(out, InternalError::TypeDefinition, "type definition kind # is not converted", kind,
                 true);
}

#if defined(__GNUC__)
#define MARLOCK_FLAT __attribute__((always_inline)) inline
#else
#define MARLOCK_FLAT inline
#endif

// The record loop: reads the next record's type byte and the record. The
// input ends where its last record does; a type byte read at the end is
// no record.
template <class In, class Out>
MARLOCK_FLAT Next readRecord(In& in, Out& out, State& state) {
    if (in.inputAtEnd())
        return Next::End;
    const std::uint64_t offset = in.tellInput();
    const std::uint8_t type = in.readByte();
    if (in.inputAtEnd())
        return Next::End;
    switch (type) {
#define AOMF_RECORD(Name, Type, Text, Reading)                                                     \
    case Type:                                                                                     \
        out.beginRecord(offset, type);                                                             \
        read##Reading(in, out, state);                                                             \
        return Next::Record;
#include "AomfRecords.def"
    }
    out.beginRecord(offset, type);
    return Next::Unknown;
}

// Reads record after record to the end of the input, or to a type byte
// that is not in AomfRecords.def: what that was.
template <class In, class Out>
Next readRecords(In& in, Out& out, State& state) {
    for (;;) {
        const Next next = readRecord(in, out, state);
        if (next != Next::Record)
            return next;
    }
}

} // namespace aomf
} // namespace format

#endif
