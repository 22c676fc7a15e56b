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

void resetLibraryState() {
    typeCounter = 0x80;
    memberTable.clear();
    memberCount = 0;
}

namespace {
// fConvert converts one file at a time whichever thread calls, as it
// always has: it may end the process with a message box, which no other
// conversion should see half done.
std::mutex& conversionLock() {
    static std::mutex lock;
    return lock;
}

constexpr std::uint8_t kAomfStart = 0xC4;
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
    input.close();
    output.close();
}

unsigned CConverter::convert() {
    marlock::resetLibraryState();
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
        input.attach(sourceStream_);
    } else if (!input.open(source_) || isDirectory(input.file())) {
        failureReason_ = input.file() ? std::strerror(EISDIR) : std::strerror(errno);
        input.close();
        return CONVERT_CANNOT_OPEN_SOURCE;
    }
    // Opening the destination truncates it; if it is the source, nothing
    // would be left to read.
    const bool intoSource = outputStream_ ? isSameFile(input.file(), outputStream_)
                                          : isSameFile(input.file(), outputPath_) ||
                                                isSameFile(input.file(), destination_);
    if (intoSource) {
        failureReason_ = "destination is the source file";
        return CONVERT_CANNOT_OPEN_DESTINATION;
    }
    if (outputStream_) {
        output.attach(outputStream_);
    } else if (!output.open(outputPath_)) {
        failureReason_ = std::strerror(errno);
        return CONVERT_CANNOT_OPEN_DESTINATION;
    }
    return 0;
}

unsigned CConverter::checkStartByte() {
    recordType_ = input.peekByte();
    if (input.inputAtEnd()) {
        failureReason_ = "the file is empty";
        return CONVERT_NOT_AOMF;
    }
    if (recordType_ != marlock::kAomfStart) {
        char text[64];
        std::snprintf(text, sizeof text, "first byte 0x%02X, expected 0xC4", recordType_);
        failureReason_ = text;
        return CONVERT_NOT_AOMF;
    }
    return 0;
}

//   FF n+4(2) 01 01 n path(n) checksum
void CConverter::writeFileHeader() {
    record.beginRecord(OmfRecord::FileHeader);
    record.putByte(0x01);
    record.putByte(0x01);
    record.putName(destination_);
    record.endRecord();
}

//   37 41 00 01 22 02 41 3B banner(59) checksum
void CConverter::writeBanner() {
    record.beginRecord(OmfRecord::Banner);
    record.putByte(0x01);
    record.putWordLE(0x0222);
    record.putByte(0x41);
    record.putName(marlock::kBanner);
    record.endRecord();
}

//   04 n+2(2) n path(n) checksum
void CConverter::writeFileEnd() {
    record.beginRecord(OmfRecord::FileEnd);
    record.putName(destination_);
    record.endRecord();
}

bool CConverter::closeOutput() {
    if (output.close())
        return true;
    failureReason_ = std::strerror(output.error());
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
    report.writeError = converter.output.error();
    if (report.error == InternalError::FileReading && converter.input.readError())
        report.reason = std::strerror(converter.input.readError());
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
