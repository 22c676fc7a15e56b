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
using format::aomf::Member;

namespace {
constexpr std::uint32_t kLastTypeCode = 0xFFFF; // own index 0x0080
constexpr std::uint16_t kNoMemberList = 11;     // list code of kind 0x23
constexpr std::uint32_t kChainSpread = 100;     // first number of a 0x22 chain above S

std::uint32_t ownIndex(std::uint32_t number) { return 0x1007F - number; }
} // namespace

MARLOCK_ALWAYS_INLINE void RecordConversion::beginTypeRecord(std::uint32_t number) {
    record_.beginRecord(format::OmfRecord::TypeDefinition);
    const std::uint32_t own = ownIndex(number);
    std::uint8_t* at = record_.extend(3);
    at[0] = format::kTypeDefinitionOpening;
    at[1] = static_cast<std::uint8_t>(own);
    at[2] = static_cast<std::uint8_t>(own >> 8);
}

// The fixed kinds below write their fields at once, as the table gives them:
// one check of the record's room instead of one per byte.

// Own indices run from 0xFFFF down to 0x0080; a module with more
// definitions than that cannot be numbered.
MARLOCK_ALWAYS_INLINE void RecordConversion::beginTypeDefinition(const State& state) {
    if (state.typeCounter > kLastTypeCode)
        marlock::fatalError(InternalError::TypeDefinition);
}

namespace {
// A stored member's name into a record; with `block` the record has room
// for a short name to be copied as a block (the entry always has).
void copyMemberName(std::uint8_t* to, const RecordConversion::StoredMember& member, bool block) {
    const auto* name = reinterpret_cast<const std::uint8_t*>(member.name);
    if (block && member.nameLength <= marlock::kShortName)
        std::memcpy(to, name, marlock::kShortName);
    else
        marlock::copyBytes(to, name, member.nameLength);
}
} // namespace

// Kind 0x20 writes nothing: the members wait for the next kind 0x23 or
// 0x25. A member's type is translated as soon as it is read.
MARLOCK_ALWAYS_INLINE void RecordConversion::beginMembers(std::uint16_t count) {
    if (memberTable_.size() < count)
        memberTable_.resize(count);
}

MARLOCK_ALWAYS_INLINE void RecordConversion::memberType(std::uint32_t i, std::uint16_t type) {
    memberTable_[i].typeIndex = CConverter::translateType(type);
}

// With room to read past the name (almost always; not at the end of the
// reader's window), it is scanned and copied in whole blocks.
MARLOCK_ALWAYS_INLINE void RecordConversion::member(std::uint32_t i, const Member& read) {
    StoredMember& member = memberTable_[i];
    member.value = read.value();
    const std::uint8_t* name = read.name();
    auto* stored = reinterpret_cast<std::uint8_t*>(member.name);
    const std::size_t length = read.padded ? marlock::lengthBeforeNulPadded(name, read.nameCount())
                                           : marlock::lengthBeforeNul(name, read.nameCount());
    if (read.padded && length <= marlock::kShortName)
        std::memcpy(stored, name, marlock::kShortName);
    else
        marlock::copyBytes(stored, name, length);
    member.name[length] = '\0';
    member.nameLength = static_cast<std::uint8_t>(length);
}

// Kind 0x21: space(2) type(2) size(1) ignored(1)
// Out: size 00 01 01 00 05 space size 00 typeIndex(2)
MARLOCK_ALWAYS_INLINE void RecordConversion::spaceTyped(std::uint16_t space, std::uint16_t type, std::uint8_t size,
                                  const State& state) {
    const std::uint8_t outSpace = CConverter::translateSpace(space);
    const std::uint32_t outType = CConverter::translateType(type);
    beginTypeRecord(state.typeCounter);
    std::uint8_t* at = record_.extend(11);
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
}

// Kind 0x22: n(1) ignored(1) elementType(2) values(4 each, n of them)
// Out, one record per value, the last value first:
//   value's first two bytes, 06 01 00 02, index referred to(2)
// The definition's own number S goes to the last record, which carries the
// first value; the records before it get numbers from S + 100 falling, and
// each refers to the one written before it, the first to the element type.
void RecordConversion::valueChain(std::uint8_t, std::uint16_t elementType,
                                  const std::uint32_t* values, std::uint32_t count,
                                  const State& state) {
    if (count == 0)
        return;
    const std::uint32_t start = state.typeCounter;
    std::uint32_t number = count >= 2 ? start + kChainSpread : start;
    std::uint32_t refersTo = CConverter::translateType(elementType);
    for (std::uint32_t k = 1; k <= count; ++k) {
        if (k == count)
            number = start;
        else if (k > 1)
            number -= count - k + 2;
        const std::uint32_t value = values[count - k];
        beginTypeRecord(number);
        std::uint8_t* at = record_.extend(8);
        at[0] = static_cast<std::uint8_t>(value >> 24);
        at[1] = static_cast<std::uint8_t>(value >> 16);
        at[2] = 0x06;
        at[3] = 0x01;
        at[4] = 0x00;
        at[5] = 0x02;
        at[6] = static_cast<std::uint8_t>(refersTo);
        at[7] = static_cast<std::uint8_t>(refersTo >> 8);
        record_.endRecord();
        refersTo = ownIndex(number);
    }
}

// Kind 0x23: leadingType(2) listCode(2)
// Out: 00 00 05 count+1 00 02 typeIndex(2) 00, then unless the list code is
// 11 each stored member's typeIndex(2) and name.
MARLOCK_ALWAYS_INLINE void RecordConversion::beginTypeWithMembers(const State& state) {
    if (state.memberCount > 254) // count + 1 must fit its byte
        marlock::fatalError(InternalError::TypeDefinition);
}

MARLOCK_ALWAYS_INLINE void RecordConversion::leadingType(std::uint16_t type, const State& state) {
    const std::uint32_t count = state.memberCount;
    const std::uint32_t leadingType = CConverter::translateType(type);
    beginTypeRecord(state.typeCounter);
    std::uint8_t* head = record_.extend(9);
    head[0] = 0x00;
    head[1] = 0x00;
    head[2] = 0x05;
    head[3] = static_cast<std::uint8_t>(count + 1);
    head[4] = 0x00;
    head[5] = 0x02;
    head[6] = static_cast<std::uint8_t>(leadingType);
    head[7] = static_cast<std::uint8_t>(leadingType >> 8);
    head[8] = 0x00;
}

void RecordConversion::listCode(std::uint16_t code, const State& state) {
    if (code == kNoMemberList)
        return;
    for (std::uint32_t i = 0; i < state.memberCount; ++i) {
        const StoredMember& member = memberTable_[i];
        const bool block = record_.room() >= 3 + marlock::kShortName;
        std::uint8_t* at = record_.extend(3 + member.nameLength);
        at[0] = static_cast<std::uint8_t>(member.typeIndex);
        at[1] = static_cast<std::uint8_t>(member.typeIndex >> 8);
        at[2] = member.nameLength;
        copyMemberName(at + 3, member, block);
    }
}

// Kind 0x25: value(4) ignored(2) n name(n)
// Out: value's first two bytes, 02 count, name, then per stored member
// 04 typeIndex(2) value's first two bytes, name.
MARLOCK_ALWAYS_INLINE void RecordConversion::beginNamedWithMembers(const State& state) {
    if (state.memberCount > 255)
        marlock::fatalError(InternalError::TypeDefinition);
}

void RecordConversion::namedWithMembers(std::uint32_t value, std::uint16_t, const Name& name,
                                        const State& state) {
    const std::uint32_t count = state.memberCount;
    beginTypeRecord(state.typeCounter);
    std::uint8_t* head = record_.extend(4);
    head[0] = static_cast<std::uint8_t>(value >> 24);
    head[1] = static_cast<std::uint8_t>(value >> 16);
    head[2] = 0x02;
    head[3] = static_cast<std::uint8_t>(count);
    record_.putName(name.chars, name.length);
    for (std::uint32_t i = 0; i < count; ++i) {
        const StoredMember& member = memberTable_[i];
        const bool block = record_.room() >= 6 + marlock::kShortName;
        std::uint8_t* at = record_.extend(6 + member.nameLength);
        at[0] = 0x04;
        at[1] = static_cast<std::uint8_t>(member.typeIndex);
        at[2] = static_cast<std::uint8_t>(member.typeIndex >> 8);
        at[3] = static_cast<std::uint8_t>(member.value >> 24);
        at[4] = static_cast<std::uint8_t>(member.value >> 16);
        at[5] = member.nameLength;
        copyMemberName(at + 6, member, block);
    }
}

// Kind 0x26: type(2) first(1) second(1)
// Out: 04 00 08 01 00 04 typeIndex(2) first second
MARLOCK_ALWAYS_INLINE void RecordConversion::typeWithParameters(std::uint16_t type, std::uint8_t first,
                                          std::uint8_t second, const State& state) {
    const std::uint32_t outType = CConverter::translateType(type);
    beginTypeRecord(state.typeCounter);
    std::uint8_t* at = record_.extend(10);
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
}

template void format::aomf::readTypeDefinition(CInputReader&, RecordConversion&,
                                               format::aomf::State&);
