// The record loop: reads one type byte at a time and hands the record to its
// handler. Module and scope records become scope records (0x0A) here:
//
//   0A 5+n(2) 02 kind attribute n name(n) checksum
#include "Converter.h"
#include "Marlock.h"

namespace {
bool isZeroName(const std::string& name) { return name == "0"; }
} // namespace

unsigned CConverter::convertRecords() {
    for (;;) {
        if (input.inputAtEnd())
            return CONVERT_OK;
        recordOffset_ = input.tellInput();
        recordType_ = input.readByte();
        if (input.inputAtEnd())
            return CONVERT_OK;
        switch (static_cast<AomfRecord>(recordType_)) {
        case AomfRecord::Passed32:
        case AomfRecord::Passed42:
        case AomfRecord::Passed9A:
        case AomfRecord::Passed9C:
        case AomfRecord::FileStart:
        case AomfRecord::ModuleAttribute:
            input.skipBlock();
            break;
        case AomfRecord::Code:
            convertCodeRecord();
            break;
        case AomfRecord::ScopeOpen:
            convertScopeOpen();
            break;
        case AomfRecord::ScopeClose:
            convertScopeClose();
            break;
        case AomfRecord::Symbols:
        case AomfRecord::SymbolsAlso:
            convertSymbols();
            break;
        case AomfRecord::TypeDefinition:
            convertTypeDefinition();
            ++marlock::typeCounter; // every definition uses up one type code
            break;
        case AomfRecord::ModuleStart:
            convertModuleStart();
            break;
        case AomfRecord::ModuleEnd:
            convertModuleEnd();
            break;
        default:
            return CONVERT_UNHANDLED_RECORD;
        }
    }
}

void CConverter::writeScopeRecord(ScopeKind kind, std::uint8_t attribute,
                                  const std::string& name) {
    record.beginRecord(OmfRecord::Scope);
    record.putByte(format::kScopeOpening);
    record.putByte(static_cast<std::uint8_t>(kind));
    record.putByte(attribute);
    record.putName(name);
    record.endRecord();
}

// Called just after the type byte of a 0xC8 record: its first content byte
// says whether the module's scope records carry attribute 1 ("0") or 2.
std::uint8_t CConverter::readModuleAttribute() {
    const std::uint32_t length = input.readWordLE();
    const std::uint8_t first = input.readByte();
    input.skipBytes(length - 1); // a length of 0 wraps and runs into the end
    return first == format::kAttributeOneMark ? 1 : 2;
}

//   C0 length(2, ignored) n name(n) checksum
void CConverter::convertModuleStart() {
    module_.endWritten = false;
    input.skipWord();
    module_.name = input.readName();
    input.skipByte();
    // The attribute comes from a 0xC8 record directly after this one. The
    // look-ahead goes back, so the loop still reads (and passes over) it.
    const std::uint64_t next = input.tellInput();
    module_.attribute =
        input.readByte() == static_cast<std::uint8_t>(AomfRecord::ModuleAttribute)
            ? readModuleAttribute()
            : 1;
    input.seekInput(next);
    writeScopeRecord(ScopeKind::ModuleStart, module_.attribute, module_.name);
}

//   C6 four bytes (length and two more, ignored)
// Only the first 0xC6 after a 0xC0 closes the module; it also starts the
// numbering of type definitions afresh for the next module.
void CConverter::convertModuleEnd() {
    input.skipBytes(4);
    if (module_.endWritten)
        return;
    writeScopeRecord(ScopeKind::ModuleEnd, module_.attribute, module_.name);
    marlock::typeCounter = 0x80;
    module_.endWritten = true;
}

//   70 length(2, ignored) ten ignored bytes n name(n) checksum
void CConverter::convertScopeOpen() {
    std::string name = input.readNameAfter12();
    writeScopeRecord(isZeroName(name) ? ScopeKind::ScopeOpenZero : ScopeKind::ScopeOpen,
                     module_.attribute, name);
    module_.openScopes.push_back(std::move(name));
    input.skipByte();
}

// A close carries the name of the innermost open scope; nested scopes each
// get their own name back. A close with no scope open carries an empty name.
void CConverter::convertScopeClose() {
    input.skipBlock();
    std::string name;
    if (!module_.openScopes.empty()) {
        name = std::move(module_.openScopes.back());
        module_.openScopes.pop_back();
    }
    writeScopeRecord(isZeroName(name) ? ScopeKind::ScopeCloseZero : ScopeKind::ScopeClose,
                     module_.attribute, name);
}
