// CConverter: one conversion of one AOMF file into one OMF XA file. It holds
// the record under construction, the two paths and the two files, and the
// state of the conversion: what the reading of the input knows between
// records (format/AomfLayout.h) and what the records' conversion keeps
// (RecordConversion.h).
#ifndef MARLOCK_CONVERTER_H
#define MARLOCK_CONVERTER_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "AomfLayout.h"
#include "InputReader.h"
#include "InternalError.h"
#include "RecordConversion.h"
#include "RecordWriter.h"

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
    std::uint64_t recordOffset() const { return records_.recordOffset(); }
    std::uint8_t recordType() const { return records_.recordType(); }
    const std::string& failureReason() const { return failureReason_; }
    // The system's error when reading the source or writing the output
    // failed, else 0.
    int readError() const { return input_.readError(); }
    int writeError() const { return output_.error(); }

private:
    unsigned openFiles();
    unsigned checkStartByte();
    void writeFileHeader();
    void writeBanner();
    void writeFileEnd();
    unsigned convertRecords();
    // Writes what is buffered and closes the destination; false when any
    // write to it failed.
    bool closeOutput();

    // The index of each type code below 0x80, or kNoTypeIndex for a code
    // that names no predefined type.
    static const std::array<std::uint32_t, 0x80> kPredefinedTypeIndex;
    [[noreturn]] static void typeConversionFailed();
    // The output space of each space code, or kNoSpaceCode for a code that
    // names no space.
    static const std::array<std::uint16_t, 0x100> kSpaceCodeOf;
    [[noreturn]] static void spaceTranslationFailed();

    COutputStream output_;
    CInputReader input_;
    format::aomf::State state_;
    RecordConversion records_{output_};
    COutputRecord& record_ = records_.record(); // assembled in the output's block

    std::string source_;
    std::string destination_;
    std::string outputPath_;
    std::FILE* sourceStream_ = nullptr;
    std::FILE* outputStream_ = nullptr;
    std::string failureReason_;
};

#endif
