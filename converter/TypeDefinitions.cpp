// Type definition record 0x76 becomes none, one or several output records
// 0x20, by its kind:
//
//   input:  76 length(2, not used) kind body checksum
//   output: 20 length(2) inner(1) 06 ownIndex(2) fields-of-the-kind checksum
//
// The record is read by its fields whatever its length field says. The own
// index is 0x1007F - typeCounter, the same index translateType gives for the
// type code this definition defines.
#include "Converter.h"
#include "NameBytes.h"

using marlock::InternalError;
using marlock::MemberEntry;
using marlock::memberCount;
using marlock::memberTable;
using marlock::typeCounter;

namespace marlock {
thread_local std::vector<MemberEntry> memberTable;
thread_local MARLOCK_CONSTINIT std::uint32_t memberCount = 0;
} // namespace marlock

namespace {
constexpr std::uint32_t kLastTypeCode = 0xFFFF; // own index 0x0080
constexpr std::uint16_t kNoMemberList = 11;     // list code of kind 0x23
constexpr std::uint32_t kChainSpread = 100;     // first number of a 0x22 chain above S

std::uint32_t ownIndex(std::uint32_t number) { return 0x1007F - number; }
} // namespace

void CConverter::beginTypeRecord(std::uint32_t number) {
    record.beginRecord(OmfRecord::TypeDefinition);
    const std::uint32_t own = ownIndex(number);
    std::uint8_t* at = record.extend(3);
    at[0] = format::kTypeDefinitionOpening;
    at[1] = static_cast<std::uint8_t>(own);
    at[2] = static_cast<std::uint8_t>(own >> 8);
}

// The fixed kinds below write their fields at once, as the table gives them:
// one check of the record's room instead of one per byte.

void CConverter::convertTypeDefinition() {
    // Own indices run from 0xFFFF down to 0x0080; a module with more
    // definitions than that cannot be numbered.
    if (typeCounter > kLastTypeCode)
        marlock::fatalError(InternalError::TypeDefinition);
    input.skipWord();
    switch (static_cast<TypeDefinitionKind>(input.readByte())) {
    case TypeDefinitionKind::MemberList:
        readMemberList();
        break;
    case TypeDefinitionKind::SpaceTyped:
        convertSpaceTyped();
        break;
    case TypeDefinitionKind::ValueChain:
        convertValueChain();
        break;
    case TypeDefinitionKind::TypeWithMembers:
        convertTypeWithMembers(memberCount);
        memberCount = 0;
        break;
    case TypeDefinitionKind::NamedWithMembers:
        convertNamedWithMembers(memberCount);
        memberCount = 0;
        break;
    case TypeDefinitionKind::TypeWithParameters:
        convertTypeWithParameters();
        break;
    default:
        marlock::fatalError(InternalError::TypeDefinition);
    }
}

namespace {
// A stored member's name into a record; with `block` the record has room
// for a short name to be copied as a block (the entry always has).
void copyMemberName(std::uint8_t* to, const MemberEntry& member, bool block) {
    const auto* name = reinterpret_cast<const std::uint8_t*>(member.name);
    if (block && member.nameLength <= marlock::kShortName)
        std::memcpy(to, name, marlock::kShortName);
    else
        marlock::copyBytes(to, name, member.nameLength);
}
} // namespace

// Kind 0x20: count(2), then per member ignored(2) type(2) value(4) n name(n).
// Writes nothing; the members wait for the next kind 0x23 or 0x25. A member
// that lies whole in the reader's window is taken from there at once.
void CConverter::readMemberList() {
    constexpr std::size_t kFixed = 9; // the bytes before the name
    const std::uint16_t count = input.readWordLE();
    memberCount = 0; // the table and its count agree even if a member fails
    if (memberTable.size() < count)
        memberTable.resize(count);
    // Reached once: a thread's own variable is looked up on each use.
    MemberEntry* const members = memberTable.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        MemberEntry& member = members[i];
        const std::uint8_t* fixed = input.lookAt(kFixed);
        const std::uint8_t* entry = fixed ? input.lookAt(kFixed + fixed[kFixed - 1]) : nullptr;
        if (!entry) {
            input.skipWord();
            member.typeIndex = translateType(input.readWordLE());
            member.value = input.readDwordBE();
            member.nameLength = static_cast<std::uint8_t>(input.readName(member.name));
            continue;
        }
        const std::uint8_t nameBytes = entry[kFixed - 1];
        // With room to read past the name, names are scanned and copied in
        // whole blocks (almost always; not at the end of the window).
        const bool padded = input.lookAt(kFixed + nameBytes + marlock::kShortName) != nullptr;
        input.advance(kFixed + nameBytes);
        member.typeIndex = translateType(entry[2] | entry[3] << 8);
        member.value = std::uint32_t{entry[4]} << 24 | std::uint32_t{entry[5]} << 16 |
                       std::uint32_t{entry[6]} << 8 | entry[7];
        const std::uint8_t* name = entry + kFixed;
        auto* stored = reinterpret_cast<std::uint8_t*>(member.name);
        const std::size_t length = padded ? marlock::lengthBeforeNulPadded(name, nameBytes)
                                          : marlock::lengthBeforeNul(name, nameBytes);
        if (padded && length <= marlock::kShortName)
            std::memcpy(stored, name, marlock::kShortName);
        else
            marlock::copyBytes(stored, name, length);
        member.name[length] = '\0';
        member.nameLength = static_cast<std::uint8_t>(length);
    }
    memberCount = count;
    input.skipByte();
}

// Kind 0x21: space(2) type(2) size(1) ignored(1)
// Out: size 00 01 01 00 05 space size 00 typeIndex(2)
void CConverter::convertSpaceTyped() {
    const std::uint16_t space = input.readWordLE();
    const std::uint16_t type = input.readWordLE();
    const std::uint8_t size = input.readByte();
    const std::uint8_t outSpace = translateSpace(space);
    const std::uint32_t outType = translateType(type);
    beginTypeRecord(typeCounter);
    std::uint8_t* at = record.extend(11);
    at[0] = size;
    at[1] = 0x00;
    at[2] = 0x01;
    at[3] = 0x01;
    at[4] = 0x00;
    at[5] = 0x05;
    at[6] = outSpace;
    at[7] = size;
    at[8] = 0x00;
    at[9] = static_cast<std::uint8_t>(outType);
    at[10] = static_cast<std::uint8_t>(outType >> 8);
    input.skipWord(); // the ignored byte and the checksum
    record.endRecord();
}

// Kind 0x22: n(1) ignored(1) elementType(2) values(4 each, n of them)
// Out, one record per value, the last value first:
//   value's first two bytes, 06 01 00 02, index referred to(2)
// The definition's own number S goes to the last record, which carries the
// first value; the records before it get numbers from S + 100 falling, and
// each refers to the one written before it, the first to the element type.
void CConverter::convertValueChain() {
    const std::uint32_t start = typeCounter;
    const std::uint8_t count = input.readByte();
    input.skipByte();
    const std::uint16_t elementType = input.readWordLE();
    std::uint32_t values[255];
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = input.readDwordBE();

    if (count > 0) {
        std::uint32_t number = count >= 2 ? start + kChainSpread : start;
        std::uint32_t refersTo = translateType(elementType);
        for (std::uint32_t k = 1; k <= count; ++k) {
            if (k == count)
                number = start;
            else if (k > 1)
                number -= count - k + 2;
            const std::uint32_t value = values[count - k];
            beginTypeRecord(number);
            std::uint8_t* at = record.extend(8);
            at[0] = static_cast<std::uint8_t>(value >> 24);
            at[1] = static_cast<std::uint8_t>(value >> 16);
            at[2] = 0x06;
            at[3] = 0x01;
            at[4] = 0x00;
            at[5] = 0x02;
            at[6] = static_cast<std::uint8_t>(refersTo);
            at[7] = static_cast<std::uint8_t>(refersTo >> 8);
            record.endRecord();
            refersTo = ownIndex(number);
        }
    }
    input.skipByte();
}

// Kind 0x23: leadingType(2) listCode(2)
// Out: 00 00 05 count+1 00 02 typeIndex(2) 00, then unless the list code is
// 11 each stored member's typeIndex(2) and name.
void CConverter::convertTypeWithMembers(std::uint32_t count) {
    if (count > 254) // count + 1 must fit its byte
        marlock::fatalError(InternalError::TypeDefinition);
    const std::uint32_t leadingType = translateType(input.readWordLE());
    beginTypeRecord(typeCounter);
    std::uint8_t* head = record.extend(9);
    head[0] = 0x00;
    head[1] = 0x00;
    head[2] = 0x05;
    head[3] = static_cast<std::uint8_t>(count + 1);
    head[4] = 0x00;
    head[5] = 0x02;
    head[6] = static_cast<std::uint8_t>(leadingType);
    head[7] = static_cast<std::uint8_t>(leadingType >> 8);
    head[8] = 0x00;
    if (input.readWordLE() != kNoMemberList) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const MemberEntry& member = memberTable[i];
            const bool block = record.room() >= 3 + marlock::kShortName;
            std::uint8_t* at = record.extend(3 + member.nameLength);
            at[0] = static_cast<std::uint8_t>(member.typeIndex);
            at[1] = static_cast<std::uint8_t>(member.typeIndex >> 8);
            at[2] = member.nameLength;
            copyMemberName(at + 3, member, block);
        }
    }
    input.skipByte();
    record.endRecord();
}

// Kind 0x25: value(4) ignored(2) n name(n)
// Out: value's first two bytes, 02 count, name, then per stored member
// 04 typeIndex(2) value's first two bytes, name.
void CConverter::convertNamedWithMembers(std::uint32_t count) {
    if (count > 255)
        marlock::fatalError(InternalError::TypeDefinition);
    const std::uint32_t value = input.readDwordBE();
    input.skipWord();
    beginTypeRecord(typeCounter);
    std::uint8_t* head = record.extend(4);
    head[0] = static_cast<std::uint8_t>(value >> 24);
    head[1] = static_cast<std::uint8_t>(value >> 16);
    head[2] = 0x02;
    head[3] = static_cast<std::uint8_t>(count);
    char name[256];
    const std::size_t nameLength = input.readName(name);
    record.putName(name, nameLength);
    for (std::uint32_t i = 0; i < count; ++i) {
        const MemberEntry& member = memberTable[i];
        const bool block = record.room() >= 6 + marlock::kShortName;
        std::uint8_t* at = record.extend(6 + member.nameLength);
        at[0] = 0x04;
        at[1] = static_cast<std::uint8_t>(member.typeIndex);
        at[2] = static_cast<std::uint8_t>(member.typeIndex >> 8);
        at[3] = static_cast<std::uint8_t>(member.value >> 24);
        at[4] = static_cast<std::uint8_t>(member.value >> 16);
        at[5] = member.nameLength;
        copyMemberName(at + 6, member, block);
    }
    input.skipByte();
    record.endRecord();
}

// Kind 0x26: type(2) first(1) second(1)
// Out: 04 00 08 01 00 04 typeIndex(2) first second
void CConverter::convertTypeWithParameters() {
    const std::uint16_t type = input.readWordLE();
    const std::uint8_t first = input.readByte();
    const std::uint8_t second = input.readByte();
    const std::uint32_t outType = translateType(type);
    beginTypeRecord(typeCounter);
    std::uint8_t* at = record.extend(10);
    at[0] = 0x04;
    at[1] = 0x00;
    at[2] = 0x08;
    at[3] = 0x01;
    at[4] = 0x00;
    at[5] = 0x04;
    at[6] = static_cast<std::uint8_t>(outType);
    at[7] = static_cast<std::uint8_t>(outType >> 8);
    at[8] = first;
    at[9] = second;
    input.skipByte();
    record.endRecord();
}
