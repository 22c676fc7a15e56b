// The conversion of each AOMF record, as the reading of format/AomfLayout.h
// hands over its fields: the consumer that translates them and writes the
// OMF XA records. Its hooks are defined in the source file of their
// concern (RecordLoop, CodeRecord, Symbols, TypeDefinitions), each of which
// also instantiates the reading of its records (below), so that the hooks
// of a record's loop are compiled into it; those called for every entry are
// always inline there.
#ifndef MARLOCK_RECORD_CONVERSION_H
#define MARLOCK_RECORD_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AomfLayout.h"
#include "InputReader.h"
#include "InternalError.h"
#include "RecordWriter.h"

using format::AomfRecord;
using format::ScopeKind;
using format::SymbolKind;
using format::SymbolLayout;
using format::TypeDefinitionKind;

#if defined(__GNUC__)
#define MARLOCK_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define MARLOCK_ALWAYS_INLINE inline
#endif

class RecordConversion;

// The reading of AOMF records into a conversion, instantiated once each.
extern template format::aomf::Next format::aomf::readRecords(CInputReader&, RecordConversion&,
                                                             format::aomf::State&);
extern template void format::aomf::readCode(CInputReader&, RecordConversion&,
                                            format::aomf::State&);
extern template void format::aomf::readSymbols(CInputReader&, RecordConversion&,
                                               format::aomf::State&);
extern template void format::aomf::readTypeDefinition(CInputReader&, RecordConversion&,
                                                      format::aomf::State&);

class RecordConversion {
public:
    using State = format::aomf::State;
    using Name = format::aomf::Name;

    // Writes its records to `out`.
    explicit RecordConversion(COutputStream& out) : record_(out) {}

    // The record under construction, which the conversion's own records
    // (file header, banner, end) are assembled in too.
    COutputRecord& record() { return record_; }

    // The offset and type byte of the record being converted.
    std::uint64_t recordOffset() const { return offset_; }
    std::uint8_t recordType() const { return type_; }

    // The hooks of format/AomfLayout.h, in the order of the records' fields.
    void beginRecord(std::uint64_t offset, std::uint8_t type) {
        offset_ = offset;
        type_ = type;
    }
    void skip(CInputReader& in, std::uint32_t count) { in.skipBytes(count); }
    [[noreturn]] void fail(format::InternalError error, const std::string&) {
        marlock::fatalError(error);
    }

    // Module and scope records: scope records 0x0A.
    void moduleStart(const Name& name, const State& state);
    void moduleEnd(std::uint8_t content, bool ends, const State& state);
    void scopeOpen(const std::uint8_t* reserved, const Name& name, const State& state);
    void scopeClose(const std::string& name, const State& state);

    // Code records: 0x06.
    void code(CInputReader& in, std::uint16_t firstWord, std::uint16_t reserved,
              std::uint32_t address, std::uint32_t count);
    void endCode() { record_.endRecord(); }

    // Symbol records: 0x12.
    void beginNamedSymbols(std::uint8_t kind);
    void namedSymbol(const format::aomf::NamedEntry& entry);
    void beginNumberedSymbols(const std::uint8_t* header);
    void numberedSymbol(const format::aomf::NumberedEntry& entry);
    void endSymbols() { record_.endRecord(); }

    // Type definition records: none, one or several 0x20.
    void beginTypeDefinition(const State& state);
    void typeDefinitionKind(std::uint8_t) {}
    void beginMembers(std::uint16_t count);
    void memberType(std::uint32_t i, std::uint16_t type);
    void member(std::uint32_t i, const format::aomf::Member& member);
    void endMembers() {}
    void spaceTyped(std::uint16_t space, std::uint16_t type, std::uint8_t size,
                    const State& state);
    void valueChain(std::uint8_t reserved, std::uint16_t elementType,
                    const std::uint32_t* values, std::uint32_t count, const State& state);
    void beginTypeWithMembers(const State& state);
    void leadingType(std::uint16_t type, const State& state);
    void listCode(std::uint16_t code, const State& state);
    void beginNamedWithMembers(const State& state);
    void namedWithMembers(std::uint32_t value, std::uint16_t reserved, const Name& name,
                          const State& state);
    void typeWithParameters(std::uint16_t type, std::uint8_t first, std::uint8_t second,
                            const State& state);
    void endSpaceTyped(std::uint8_t) { record_.endRecord(); }
    void endTypeDefinition() { record_.endRecord(); }

    // A member stored by a member list for the next kind 0x23 or 0x25.
    struct StoredMember {
        std::uint32_t typeIndex; // translateType of the member's type code
        std::uint32_t value;     // four input bytes, most significant first
        std::uint8_t nameLength;
        char name[256];          // up to 255 characters and a NUL
    };

private:
    void writeScopeRecord(ScopeKind kind, std::uint8_t attribute, const std::string& name);
    void startSymbolRecord(std::uint8_t kind, SymbolLayout layout);
    void beginTypeRecord(std::uint32_t number);

    // A member, not a reference: its fields are reached from `this` as
    // the entries' bytes are stored, without one more load each time.
    COutputRecord record_;
    std::uint64_t offset_ = 0;
    std::uint8_t type_ = 0;
    std::uint8_t symbolKind_ = 0; // of the symbol record being converted
    // Its first memberCount entries (format/AomfLayout.h) are the stored
    // members. A member list reuses the entries of earlier lists and adds
    // entries only when it is longer than all of them, so that reading one
    // seldom allocates.
    std::vector<StoredMember> memberTable_;
};

#endif
