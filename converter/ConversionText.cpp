// What is said about a conversion, the same by every program that converts:
// the name its output gets by default, and why it failed.
#include <cstdio>

#include "Conversion.h"
#include "Marlock.h"

namespace marlock {
namespace {

// Gives the text alone when value is empty, else "text: value", so a failure with no reason from
// the system carries no trailing colon.
std::string describe(const std::string& text, const std::string& value) {
    return value.empty() ? text : text + ": " + value;
}

std::string typeByte(std::uint8_t type) {
    char text[8];
    // Always two uppercase hex digits after "0x": type 0x0A gives "0x0A", and the buffer of 8
    // holds "0xFF" with its terminator.
    std::snprintf(text, sizeof text, "0x%02X", type);
    return text;
}

std::string typeAndOffset(const ConversionReport& r) {
    return "the record of type " + typeByte(r.recordType) + " at offset " +
           std::to_string(r.recordOffset);
}

} // namespace

std::string defaultDestination(const std::string& source) {
    const std::size_t nameStart = source.find_last_of("/\\") + 1; // npos + 1 == 0
    const std::size_t dot = source.rfind('.');
    // A dot only counts inside the file name: "dir.v/prog" has nameStart 6 and dot 5, so it gives
    // "dir.v/prog.abs", while "a/b.obj" gives "a/b.abs".
    if (dot == std::string::npos || dot < nameStart)
        return source + ".abs";
    return source.substr(0, dot) + ".abs";
}

std::string failureText(const ConversionReport& r, const std::string& destination) {
    if (r.error) {
        std::string text = internalErrorMessage(*r.error);
        if (*r.error != InternalError::FileReading)
            return text + " (in " + typeAndOffset(r) + ")";
        // For a reading failure an empty reason means the file ended inside the record; any other
        // reason is the system's text from convert().
        if (r.reason.empty())
            return text + " (the file ends inside " + typeAndOffset(r) + ")";
        return text + " (cannot read the file in " + typeAndOffset(r) + ": " + r.reason + ")";
    }
    // A result outside these four cases, 0 included, falls through to "conversion failed".
    switch (r.result) {
    case CONVERT_CANNOT_OPEN_SOURCE:
        return describe("cannot open source", r.reason);
    case CONVERT_CANNOT_OPEN_DESTINATION:
        return describe("cannot write " + destination, r.reason);
    case CONVERT_NOT_AOMF:
        // The reason is always put in parentheses here, even when it is empty.
        return "not an AOMF file (" + r.reason + ")";
    case CONVERT_UNHANDLED_RECORD:
        return "unhandled record type " + typeByte(r.recordType) + " at offset " +
               std::to_string(r.recordOffset);
    }
    return "conversion failed";
}

std::string stopReason(InternalError error) {
    const std::string message = std::string(" (") + internalErrorMessage(error) + ")";
    // Only a reading failure leaves out the internal error's own message; a value not listed
    // returns that message alone.
    switch (error) {
    case InternalError::FileReading:
        return "the file ends inside the record";
    case InternalError::CodeConversion:
        return "its code does not fit an OMF XA record" + message;
    case InternalError::TypeConversion:
        return "a type code has no OMF XA type index" + message;
    case InternalError::SpaceTranslation:
        return "a memory-space code has no OMF XA space" + message;
    case InternalError::TypeDefinition:
        return "the type definition cannot be written as OMF XA records" + message;
    case InternalError::SymbolDescription:
        return "a symbol cannot be written as an OMF XA symbol" + message;
    }
    return internalErrorMessage(error);
}

} // namespace marlock
