// The record loop: format/AomfLayout.h reads one record at a time and hands
// its fields over here. Module and scope records become scope records
// (0x0A), named and attributed as the reading's ScopeTracker says:
//
//   0A 5+n(2) 02 kind attribute n name(n) checksum
#include "Converter.h"
#include "Marlock.h"

using format::aomf::Next;

template Next format::aomf::readRecords(CInputReader&, RecordConversion&, format::aomf::State&);

unsigned CConverter::convertRecords() {
    return format::aomf::readRecords(input_, records_, state_) == Next::End
               ? CONVERT_OK
               : CONVERT_UNHANDLED_RECORD;
}

namespace {
bool isZeroName(const std::string& name) { return name == "0"; }
} // namespace

void RecordConversion::writeScopeRecord(ScopeKind kind, std::uint8_t attribute,
                                        const std::string& name) {
    record_.beginRecord(format::OmfRecord::Scope);
    record_.putByte(format::kScopeOpening);
    record_.putByte(static_cast<std::uint8_t>(kind));
    record_.putByte(attribute);
    record_.putName(name);
    record_.endRecord();
}

void RecordConversion::moduleStart(const Name&, const State& state) {
    writeScopeRecord(ScopeKind::ModuleStart, state.structure.attribute(),
                     state.structure.moduleName());
}

// Only the end that ends its module is written.
void RecordConversion::moduleEnd(std::uint8_t, bool ends, const State& state) {
    if (ends)
        writeScopeRecord(ScopeKind::ModuleEnd, state.structure.attribute(),
                         state.structure.moduleName());
}

void RecordConversion::scopeOpen(const std::uint8_t*, const Name& read, const State& state) {
    const std::string name(read.chars, read.length);
    writeScopeRecord(isZeroName(name) ? ScopeKind::ScopeOpenZero : ScopeKind::ScopeOpen,
                     state.structure.attribute(), name);
}

// A close carries the name of the scope it closes: nested scopes each get
// their own name back, and a close with no scope open an empty name.
void RecordConversion::scopeClose(const std::string& name, const State& state) {
    writeScopeRecord(isZeroName(name) ? ScopeKind::ScopeCloseZero : ScopeKind::ScopeClose,
                     state.structure.attribute(), name);
}
