// The library's entry, fConvert, and the converter object that carries out
// one conversion: open both files, check the AOMF start byte, write the file
// header and banner records, run the record loop, write the end record.
#include "Converter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "Conversion.h"
#include "FileIdentity.h"
#include "Marlock.h"
#include "MessagePresenter.h"

namespace marlock {

const char* internalErrorMessage(InternalError error) {
    switch (error) {
    case InternalError::CodeConversion:
        return "Internal error 1: code convertion!";
    case InternalError::FileReading:
        return "Internal error 2: file reading!";
    case InternalError::TypeConversion:
        return "Internal error 3: type convertion!";
    case InternalError::TypeDefinition:
        return "Internal error 4: type definition!";
    case InternalError::SymbolDescription:
        return "Internal error 5: symbol description!";
    case InternalError::SpaceTranslation:
        return "Internal error 6: space translation!";
    }
    return "Internal error";
}

void fatalError(InternalError error) { throw InternalFailure{error}; }

namespace {
// fConvert converts one file at a time whichever thread calls, as it
// always has: it may end the process with a message box, which no other
// conversion should see half done.
std::mutex& conversionLock() {
    static std::mutex lock;
    return lock;
}

constexpr const char kBanner[] = "From Raisonance AOMF format to Brelvorth OMF Ostrelle v.2.3";
} // namespace

} // namespace marlock

CConverter::CConverter(std::string source, std::string destination, std::string outputPath)
    : source_(std::move(source)),
      destination_(std::move(destination)),
      outputPath_(std::move(outputPath)) {}

// Closes the source, then the destination, which writes what is still
// buffered: after an internal error the records finished before it stay.
CConverter::~CConverter() {
    input_.close();
    output_.close();
}

unsigned CConverter::convert() {
    if (unsigned result = openFiles())
        return result;
    if (unsigned result = checkStartByte())
        return result;
    writeFileHeader();
    writeBanner();
    const unsigned result = convertRecords();
    writeFileEnd();
    if (!closeOutput())
        return CONVERT_CANNOT_OPEN_DESTINATION;
    return result;
}

unsigned CConverter::openFiles() {
    // The path is written as a name in the header and end records, so it
    // must fit a count byte; refuse before any file is touched.
    if (destination_.size() > marlock::kLongestRecordedPath) {
        failureReason_ = "destination path longer than 255 characters";
        return CONVERT_CANNOT_OPEN_DESTINATION;
    }
    if (sourceStream_) {
        input_.attach(sourceStream_);
    } else if (!input_.open(source_) || isDirectory(input_.file())) {
        failureReason_ = input_.file() ? std::strerror(EISDIR) : std::strerror(errno);
        input_.close();
        return CONVERT_CANNOT_OPEN_SOURCE;
    }
    // Opening the destination truncates it; if it is the source, nothing
    // would be left to read.
    const bool intoSource = outputStream_ ? isSameFile(input_.file(), outputStream_)
                                          : isSameFile(input_.file(), outputPath_) ||
                                                isSameFile(input_.file(), destination_);
    if (intoSource) {
        failureReason_ = "destination is the source file";
        return CONVERT_CANNOT_OPEN_DESTINATION;
    }
    if (outputStream_) {
        output_.attach(outputStream_);
    } else if (!output_.open(outputPath_)) {
        failureReason_ = std::strerror(errno);
        return CONVERT_CANNOT_OPEN_DESTINATION;
    }
    return 0;
}

// The first byte is the type of the first record, which is read again by
// the record loop.
unsigned CConverter::checkStartByte() {
    const std::uint8_t first = input_.peekByte();
    records_.beginRecord(0, first);
    if (input_.inputAtEnd()) {
        failureReason_ = "the file is empty";
        return CONVERT_NOT_AOMF;
    }
    if (first != static_cast<std::uint8_t>(AomfRecord::FileStart)) {
        char text[64];
        std::snprintf(text, sizeof text, "first byte 0x%02X, expected 0xC4", first);
        failureReason_ = text;
        return CONVERT_NOT_AOMF;
    }
    return 0;
}

//   FF n+4(2) 01 01 n path(n) checksum
void CConverter::writeFileHeader() {
    record_.beginRecord(OmfRecord::FileHeader);
    record_.putByte(0x01);
    record_.putByte(0x01);
    record_.putName(destination_);
    record_.endRecord();
}

//   37 41 00 01 22 02 41 3B banner(59) checksum
void CConverter::writeBanner() {
    record_.beginRecord(OmfRecord::Banner);
    record_.putByte(0x01);
    record_.putWordLE(0x0222);
    record_.putByte(0x41);
    record_.putName(marlock::kBanner);
    record_.endRecord();
}

//   04 n+2(2) n path(n) checksum
void CConverter::writeFileEnd() {
    record_.beginRecord(OmfRecord::FileEnd);
    record_.putName(destination_);
    record_.endRecord();
}

bool CConverter::closeOutput() {
    if (output_.close())
        return true;
    failureReason_ = std::strerror(output_.error());
    return false;
}

unsigned fConvert(CString source, CString destination) {
    std::lock_guard<std::mutex> guard(marlock::conversionLock());
    try {
        auto converter = std::make_unique<CConverter>(source.str(), destination.str());
        return converter->convert();
    } catch (const marlock::InternalFailure& failure) {
        platform::presentMessage(marlock::internalErrorMessage(failure.error));
        std::exit(1);
    }
}

namespace marlock {

ConversionReport convert(const ConversionFiles& files) {
    ConversionReport report;
    CConverter converter(files.source, files.recordedPath,
                         files.output.empty() ? files.recordedPath : files.output);
    converter.readFrom(files.sourceStream);
    converter.writeTo(files.outputStream);
    try {
        report.result = converter.convert();
    } catch (const InternalFailure& failure) {
        report.error = failure.error;
    }
    report.recordOffset = converter.recordOffset();
    report.recordType = converter.recordType();
    report.reason = converter.failureReason();
    report.writeError = converter.writeError();
    if (report.error == InternalError::FileReading && converter.readError())
        report.reason = std::strerror(converter.readError());
    return report;
}

ConversionReport convertFile(const std::string& source, const std::string& destination,
                             const std::string& outputPath) {
    ConversionFiles files;
    files.source = source;
    files.recordedPath = destination;
    files.output = outputPath;
    return convert(files);
}

} // namespace marlock
