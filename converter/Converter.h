// CConverter: one conversion of one AOMF file into one OMF XA file. It holds
// the record under construction, the two paths and the two files, and every
// record handler is one of its operations (each in the source file of its
// concern: RecordLoop, CodeRecord, Symbols, TypeDefinitions, Translations).
#ifndef MARLOCK_CONVERTER_H
#define MARLOCK_CONVERTER_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AomfRecords.h"
#include "InputReader.h"
#include "InternalError.h"
#include "OmfRecords.h"
#include "RecordWriter.h"

// The converter names the records and fields of both formats as the tools do.
using format::AomfRecord;
using format::OmfRecord;
using format::ScopeKind;
using format::SymbolKind;
using format::SymbolLayout;
using format::TypeDefinitionKind;

namespace marlock {

// State kept by the library rather than by one conversion, one copy per
// thread, so that conversions on different threads never meet. Each
// conversion starts it afresh (resetLibraryState), so nothing of an earlier
// conversion, finished or not, carries over into the next.
struct MemberEntry {
    std::uint32_t typeIndex; // translateType of the member's type code
    std::uint32_t value;     // four input bytes, most significant first
    std::uint8_t nameLength;
    char name[256];          // up to 255 characters and a NUL
};

// The counters start from constants, which GCC is told so that other files
// reach them directly instead of through a per-access initialisation check
// (whose null test its UndefinedBehaviorSanitizer gets wrong).
#if defined(__GNUC__) && !defined(__clang__)
#define MARLOCK_CONSTINIT __constinit
#else
#define MARLOCK_CONSTINIT
#endif

// The AOMF type code that the current type definition record defines.
extern thread_local MARLOCK_CONSTINIT std::uint32_t typeCounter;
// Its first memberCount entries are the stored members. A member list
// reuses the entries of earlier lists and adds entries only when it is
// longer than all of them, so that reading one seldom allocates.
extern thread_local std::vector<MemberEntry> memberTable;
extern thread_local MARLOCK_CONSTINIT std::uint32_t memberCount;

void resetLibraryState();

} // namespace marlock

class CConverter {
public:
    // `destination` is the path written into the file header and end
    // records; `outputPath` is the file actually written (the same unless a
    // caller writes through a temporary file).
    CConverter(std::string source, std::string destination, std::string outputPath);
    CConverter(std::string source, std::string destination)
        : CConverter(source, destination, destination) {}
    ~CConverter();
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    // Read the source from, or write the output to, a stream of the
    // caller's instead of the path; the stream is not closed.
    void readFrom(std::FILE* stream) { sourceStream_ = stream; }
    void writeTo(std::FILE* stream) { outputStream_ = stream; }

    unsigned convert();
    unsigned openFiles();
    unsigned checkStartByte();
    void writeFileHeader();
    void writeBanner();
    void writeFileEnd();
    // Writes what is buffered and closes the destination; false when any
    // write to it failed.
    bool closeOutput();

    unsigned convertRecords();
    void convertCodeRecord();
    void convertSymbols();
    void convertTypeDefinition();

    // The module's own types, codes 0x80 and up, are numbered downward from
    // 0xFFFF, so code 0x80 + k becomes 0xFFFF - k; the codes below are
    // predefined and looked up.
    static constexpr std::uint32_t kNoTypeIndex = 0xFFFFFFFF;
    // Both indices are at hand and one is chosen by a mask, without a
    // branch (which GCC makes of a conditional expression in some callers):
    // the references of a file mix the two kinds at random.
    static std::uint32_t translateType(std::uint32_t code) {
        const std::uint32_t predefined = kPredefinedTypeIndex[code & 0x7F];
        const std::uint32_t own = 0u - static_cast<std::uint32_t>(code >= 0x80); // all ones, or 0
        const std::uint32_t index = ((0x1007F - code) & own) | (predefined & ~own);
        if (index == kNoTypeIndex)
            typeConversionFailed();
        return index;
    }
    static constexpr std::uint16_t kNoSpaceCode = 0xFFFF;
    // Only the low byte of the space word names the space.
    static std::uint8_t translateSpace(std::uint32_t code) {
        const std::uint16_t space = kSpaceCodeOf[code & 0xFF];
        if (space == kNoSpaceCode)
            spaceTranslationFailed();
        return static_cast<std::uint8_t>(space);
    }
    static std::string translateSymbolName(const std::string& name);
    // The same rule in place, without a copy: on `length` characters at
    // `name`, which has room for one more character before it. Returns the
    // output name, which starts at name or one character before it.
    static std::string_view translateSymbolName(char* name, std::size_t length);

    // Where the conversion stopped, for diagnostics: the offset and type byte
    // of the record being handled, and the system's reason for results 1
    // and 2.
    std::uint64_t recordOffset() const { return recordOffset_; }
    std::uint8_t recordType() const { return recordType_; }
    const std::string& failureReason() const { return failureReason_; }

    COutputStream output;
    COutputRecord record{output}; // assembled in the output's block
    CInputReader input;

private:
    // The index of each type code below 0x80, or kNoTypeIndex for a code
    // that names no predefined type.
    static const std::array<std::uint32_t, 0x80> kPredefinedTypeIndex;
    [[noreturn]] static void typeConversionFailed();
    // The output space of each space code, or kNoSpaceCode for a code that
    // names no space.
    static const std::array<std::uint16_t, 0x100> kSpaceCodeOf;
    [[noreturn]] static void spaceTranslationFailed();

    // Loop state: module and open scopes.
    struct ModuleState {
        std::string name;
        std::uint8_t attribute = 1;
        bool endWritten = false;
        std::vector<std::string> openScopes;
    };

    void writeScopeRecord(ScopeKind kind, std::uint8_t attribute, const std::string& name);
    std::uint8_t readModuleAttribute();
    void convertModuleStart();
    void convertModuleEnd();
    void convertScopeOpen();
    void convertScopeClose();

    void convertNamedSymbols(std::uint8_t kind, std::uint32_t body);
    void convertNamedSymbolByFields(std::uint8_t kind, std::uint32_t& body);
    void convertNumberedSymbols(std::uint32_t body);
    void startSymbolRecord(std::uint8_t kind, SymbolLayout layout);

    void beginTypeRecord(std::uint32_t number);
    void readMemberList();
    void convertSpaceTyped();
    void convertValueChain();
    void convertTypeWithMembers(std::uint32_t count);
    void convertNamedWithMembers(std::uint32_t count);
    void convertTypeWithParameters();

    std::string source_;
    std::string destination_;
    std::string outputPath_;
    std::FILE* sourceStream_ = nullptr;
    std::FILE* outputStream_ = nullptr;
    ModuleState module_;
    std::uint64_t recordOffset_ = 0;
    std::uint8_t recordType_ = 0;
    std::string failureReason_;
};

#endif
