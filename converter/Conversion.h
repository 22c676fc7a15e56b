// The internal entry to a conversion, for the command-line tool, the tests
// and the fuzzer. It converts exactly as fConvert does, but an internal error
// comes back as a value instead of ending the process, together with where
// the conversion stopped.
#ifndef MARLOCK_CONVERSION_H
#define MARLOCK_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "InternalError.h"

namespace marlock {

struct ConversionReport {
    unsigned result = 0;                  // a CONVERT_* code, when no internal error
    std::optional<InternalError> error;   // set when an internal error stopped it
    std::uint64_t recordOffset = 0;       // offset of the record being handled
    std::uint8_t recordType = 0;          // its type byte (first byte for result 3)
    std::string reason;                   // why for results 1, 2 and 3, in words;
                                          // for internal error 2, why the source could
                                          // not be read (empty: it ended inside a record)
    int writeError = 0;                   // the system's error when the output could
                                          // not be written
};

// The longest path the header and end records can carry: a name's count
// is one byte.
constexpr std::size_t kLongestRecordedPath = 255;

// What a conversion reads and writes: files by their paths, or in place of
// either a stream of the caller's, such as standard input or output, which
// is read or written but not closed.
struct ConversionFiles {
    std::string source;
    std::FILE* sourceStream = nullptr;
    std::string recordedPath; // the path that the header and end records carry
    std::string output;       // the file written, unless outputStream is set
    std::FILE* outputStream = nullptr;
};

// Conversions on different threads run side by side, each with state of
// its own.
ConversionReport convert(const ConversionFiles& files);

// Converts `source` into `destination`. The records 0xFF and 0x04 carry
// `destination`; the bytes go to `outputPath` when it is given (a temporary
// file that the caller renames into place), else to `destination`.
ConversionReport convertFile(const std::string& source, const std::string& destination,
                             const std::string& outputPath = std::string());

// The name of the output that a source gets unless another is given: the
// source's path with its extension (from the last '.' of the file name)
// replaced by ".abs", as the dialog program chooses it.
std::string defaultDestination(const std::string& source);

// Why a conversion failed, in words a user understands; `destination` as
// the user would name it.
std::string failureText(const ConversionReport& report, const std::string& destination);

// Why a conversion stops at a record with `error`, as the tools say it of
// the record: "the file ends inside the record", "a type code has no OMF XA
// type index (Internal error 3: type convertion!)".
std::string stopReason(InternalError error);

} // namespace marlock

#endif
