// What every conversion must satisfy, whatever its input: shared by the
// fuzzer, which aborts on a violation, and by the replay test, which reports
// it. The checks read the output on their own terms; they do not reuse the
// command-line tool's record scanner, so a fault shared by both cannot hide.
// On top of them, the output of a conversion that returns 0 must pass the
// rules of `marlock check` (format/OmfChecker.h) without a problem: what the
// converter writes, the tool accepts. And the records of any input and
// output go through the decoder of `marlock dump` and `marlock diff`
// (decodeEveryRecord), and through what `marlock symbols`, `map` and `image`
// make of them (inspectEveryWay).
//
// checkConversion returns an empty string when all is well, else what is
// wrong, in words.
#ifndef MARLOCK_FUZZ_OUTPUT_CHECKS_H
#define MARLOCK_FUZZ_OUTPUT_CHECKS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AomfRecords.h"
#include "Conversion.h"
#include "BinaryImage.h"
#include "FileReading.h"
#include "CodeImage.h"
#include "IntelHex.h"
#include "JsonDump.h"
#include "MapPicture.h"
#include "MemoryMap.h"
#include "Marlock.h"
#include "OmfChecker.h"
#include "OmfRecords.h"
#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "SRecord.h"
#include "SymbolListing.h"

namespace fuzzcheck {

using Bytes = std::vector<std::uint8_t>;

using format::OmfRecord;

inline bool isType(std::uint8_t type, OmfRecord record) {
    return type == static_cast<std::uint8_t>(record);
}

struct OutputRecord {
    std::size_t offset;  // of the type byte in the output
    std::uint8_t type;
    std::size_t size;    // whole record, type byte to checksum
};

inline std::string hex(std::size_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%zX", value);
    return text;
}

// Splits `out` into records, checking each frame: a type byte, a 16-bit
// length (low byte first) counting the bytes after it, the content, and a
// checksum that is the plain sum of all bytes before it modulo 256. Records
// of type 0x20 carry an inner length byte, the count of the bytes between it
// and the checksum, modulo 256. Returns the fault, or "" with `records` set.
inline std::string splitRecords(const Bytes& out, std::vector<OutputRecord>& records) {
    std::size_t at = 0;
    while (at < out.size()) {
        if (out.size() - at < 4)
            return "a record is cut short at " + hex(at);
        const std::uint8_t type = out[at];
        const std::size_t length = out[at + 1] | std::size_t(out[at + 2]) << 8;
        if (length == 0)
            return "record at " + hex(at) + " has length 0: no room for its checksum";
        if (out.size() - at - 3 < length)
            return "record at " + hex(at) + " runs past the end of the output";
        const std::size_t size = 3 + length;
        unsigned sum = 0;
        for (std::size_t i = at; i < at + size - 1; ++i)
            sum += out[i];
        if (std::uint8_t(sum) != out[at + size - 1])
            return "record at " + hex(at) + " has a wrong checksum";
        if (isType(type, OmfRecord::TypeDefinition)) {
            if (length < 2)
                return "record 0x20 at " + hex(at) + " has no inner length byte";
            if (out[at + 3] != std::uint8_t(length - 2))
                return "record 0x20 at " + hex(at) + " has a wrong inner length byte";
        }
        records.push_back({at, type, size});
        at += size;
    }
    return "";
}

// A name field: count byte and characters, which must end exactly at `end`.
inline bool nameEndsAt(const Bytes& out, std::size_t at, std::size_t end) {
    return at < end && at + 1 + out[at] == end;
}

// The content of the record types whose layout allows a check without
// knowing the input: scope records, code records and symbol records.
inline std::string checkContent(const Bytes& out, const OutputRecord& r) {
    const std::size_t body = r.offset + 3;          // first byte after the length
    const std::size_t end = r.offset + r.size - 1;  // the checksum
    const std::string where = " at " + hex(r.offset);
    switch (static_cast<OmfRecord>(r.type)) {
    case OmfRecord::Scope:
        // 02 kind attribute name
        if (end - body < 4 || out[body] != format::kScopeOpening || out[body + 1] > 5 ||
            (out[body + 2] != 1 && out[body + 2] != 2) || !nameEndsAt(out, body + 3, end))
            return "malformed scope record" + where;
        return "";
    case OmfRecord::Code:
        // 06 firstWord(2) address(4), then at least one code byte
        if (end - body < 8 || out[body] != format::kCodeOpening)
            return "malformed code record" + where;
        return "";
    case OmfRecord::Symbols: {
        if (end - body < 2)
            return "symbol record without its kind" + where;
        const auto kind = static_cast<format::SymbolKind>(out[body]);
        const auto layout = static_cast<format::SymbolLayout>(out[body + 1]);
        std::size_t at = body + 2;
        if (kind == format::SymbolKind::Numbered) {
            if (layout != format::SymbolLayout::Numbered || at == end || (end - at) % 10 != 0)
                return "malformed numbered symbol record" + where;
            return "";
        }
        if ((kind != format::SymbolKind::Named0 && kind != format::SymbolKind::Named1) ||
            layout != format::SymbolLayout::Named || at == end)
            return "malformed symbol record" + where;
        // Entries: 00 00 space address(4) type(2) name
        while (at < end) {
            if (end - at < 10 || out[at] != 0 || out[at + 1] != 0)
                return "malformed symbol entry" + where;
            at += 10 + out[at + 9];
            if (at > end)
                return "symbol entry runs past its record" + where;
        }
        return "";
    }
    case OmfRecord::TypeDefinition:
        // inner length, 06, own index(2), fields of the kind
        if (end - body < 4 || out[body + 1] != format::kTypeDefinitionOpening)
            return "malformed type definition record" + where;
        return "";
    case OmfRecord::FileHeader:
    case OmfRecord::Banner:
    case OmfRecord::FileEnd:
        return "";
    }
    return "record of unknown type " + hex(r.type) + where;
}

// The largest output an input of `inputSize` bytes can give. Per input
// record the output is less than 4 times as long: the worst is a type
// definition of kind 0x22, whose n values take 4n + 9 input bytes (4n + 8
// when only the checksum is missing) and give n records of 16 bytes. Every
// other record grows less: a named symbol entry not at all, a numbered one
// from 6 to 10 bytes, a scope close from 3 to 8, a kind 0x23 or 0x26
// definition from 9 (8 when cut) to 17 or 18, a kind 0x21 from 11 to 19; a
// module or scope name is written twice but also read in a record of its
// own, and stored members are written once, shorter than they were read.
// Beyond that only the header, banner and end records, whose sizes depend
// on the destination path alone.
inline std::size_t outputBound(std::size_t inputSize, std::size_t destinationLength) {
    const std::size_t fixed = (destinationLength + 7) + 68 + (destinationLength + 5);
    return inputSize * 4 + fixed;
}

// Checks one conversion of `input` to an output named by a destination path
// of `destinationLength` characters. `sourceAfter` is the source file as it
// was after the conversion.
inline std::string checkConversion(const Bytes& input, const marlock::ConversionReport& report,
                                   const Bytes& out, std::size_t destinationLength,
                                   const Bytes& sourceAfter) {
    if (sourceAfter != input)
        return "the source file changed";
    const bool aomf = !input.empty() && input[0] == 0xC4;
    if (report.error) {
        const int code = static_cast<int>(*report.error);
        if (code < 1 || code > 6)
            return "internal error of unknown number " + std::to_string(code);
        if (!aomf)
            return "internal error for an input that is no AOMF file";
    } else {
        if (report.result > 4)
            return "result code " + std::to_string(report.result) + " out of range";
        if (report.result == 1 || report.result == 2)
            return "result " + std::to_string(report.result) + " for files that open: " +
                   report.reason;
        if ((report.result == 3) != !aomf)
            return "result " + std::to_string(report.result) + " but the first byte says " +
                   (aomf ? "AOMF" : "not AOMF");
        if (report.result == 3)
            return out.empty() ? "" : "output written for an input that is no AOMF file";
    }

    if (out.size() > outputBound(input.size(), destinationLength))
        return "output of " + std::to_string(out.size()) + " bytes from " +
               std::to_string(input.size()) + " input bytes exceeds the bound";

    std::vector<OutputRecord> records;
    std::string fault = splitRecords(out, records);
    if (!fault.empty())
        return fault;
    for (const OutputRecord& r : records) {
        fault = checkContent(out, r);
        if (!fault.empty())
            return fault;
    }

    // The file opens with the header and banner records; a finished
    // conversion closes it with the end record, one stopped by an internal
    // error does not. None of the three appears anywhere else.
    const bool finished = !report.error;
    if (records.size() < (finished ? 3u : 2u))
        return "too few records: " + std::to_string(records.size());
    if (!isType(records[0].type, OmfRecord::FileHeader) || records[0].size != destinationLength + 7)
        return "the output does not open with the file header record";
    if (!isType(records[1].type, OmfRecord::Banner) || records[1].size != 68)
        return "the file header record is not followed by the banner record";
    const std::size_t last = records.size() - 1;
    if (finished && (!isType(records[last].type, OmfRecord::FileEnd) || records[last].size != destinationLength + 5))
        return "a finished conversion does not end with the end record";
    for (std::size_t i = 2; i < records.size(); ++i) {
        const std::uint8_t t = records[i].type;
        if (isType(t, OmfRecord::FileHeader) || isType(t, OmfRecord::Banner) ||
            (isType(t, OmfRecord::FileEnd) && !(finished && i == last)))
            return "record " + hex(t) + " out of place at " + hex(records[i].offset);
    }
    if (finished && report.result == CONVERT_OK)
        for (const format::Finding& f : format::checkOmfFile(out.data(), out.size()))
            if (f.isProblem())
                return "marlock check finds a problem at offset " + std::to_string(f.offset) +
                       ": " + f.text;
    return "";
}

// dump and diff read whatever file they are given: every record of the
// input and of the output is read as they read it and written as JSON,
// which must stay within the record (the sanitizers watch) and come out as
// one line, and the bytes dump gives as each record's are the file's, one
// after another.
inline std::string decodeEveryRecord(const Bytes& bytes) {
    format::MemorySource source(bytes.data(), bytes.size());
    std::string why;
    const auto reading = marlock::openReading(source, why);
    if (!reading)
        return ""; // of neither format: the commands read none of it
    format::RecordBuilder builder(reading->format());
    format::FramedRecord record;
    std::uint64_t covered = 0;
    while (reading->next(record, builder)) {
        const std::string line = format::jsonLine(
            builder.take(record, reading->fault(), reading->expectedChecksum()), record, nullptr);
        if (line.empty() || line.find('\n') != std::string::npos)
            return "the JSON of the record at offset " + std::to_string(record.offset) +
                   " is not one line";
        const std::vector<std::uint8_t> inFile = record.bytesInFile();
        if (inFile.size() != record.sizeInFile() || record.offset + inFile.size() > bytes.size() ||
            !std::equal(inFile.begin(), inFile.end(), bytes.begin() + record.offset) ||
            record.offset != covered)
            return "the bytes of the record at offset " + std::to_string(record.offset) +
                   " are not the file's";
        covered += inFile.size();
    }
    if (covered != bytes.size())
        return "the records hold " + std::to_string(covered) + " of the file's " +
               std::to_string(bytes.size()) + " bytes";
    return "";
}

// The Intel HEX text `hex` read back, line by line, each checksum checked:
// the data records' bytes at their addresses, in the order written. Returns
// the fault, or "" with `bytes` set.
inline std::string readIntelHex(const std::string& hex,
                                std::vector<std::pair<std::uint64_t, std::uint8_t>>& bytes) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::uint64_t upper = 0;
    bool ended = false;
    for (std::size_t at = 0; at < hex.size();) {
        const std::size_t end = hex.find('\n', at);
        if (end == std::string::npos || hex[at] != ':' || (end - at) % 2 == 0 || end - at < 11)
            return "a malformed Intel HEX line at " + std::to_string(at);
        std::vector<std::uint8_t> fields;
        for (std::size_t i = at + 1; i < end; i += 2)
            fields.push_back(std::uint8_t(digit(hex[i]) << 4 | digit(hex[i + 1])));
        unsigned sum = 0;
        for (std::uint8_t f : fields)
            sum += f;
        if (std::uint8_t(sum) != 0 || fields[0] + 5u != fields.size() || ended)
            return "an Intel HEX line with a wrong count or checksum at " + std::to_string(at);
        const std::uint32_t address = fields[1] << 8 | fields[2];
        if (fields[3] == 0x00)
            for (std::size_t i = 0; i < fields[0]; ++i)
                bytes.emplace_back(upper + address + i, fields[4 + i]);
        else if (fields[3] == 0x04)
            upper = std::uint64_t(fields[4] << 8 | fields[5]) << 16;
        else if (fields[3] == 0x01)
            ended = true;
        at = end + 1;
    }
    return ended ? "" : "no end-of-file record";
}

// What symbols, map and image make of a file of either format: every way
// they show it must stay within the records (the sanitizers watch), the
// runs of the map must be ordered and apart, the pieces of the image
// ordered and apart, and the Intel HEX of the image must read back to those
// pieces byte for byte.
inline std::string inspectEveryWay(const Bytes& bytes) {
    using format::SymbolListing;
    format::MemorySource source(bytes.data(), bytes.size());
    std::string why;
    const auto reading = [&source, &why] { return marlock::openReading(source, why); };
    if (!reading())
        return "";
    const format::Format fileFormat = reading()->format();
    for (const auto which : {SymbolListing::Entries::Named, SymbolListing::Entries::Lines}) {
        SymbolListing listing(fileFormat, which, {});
        format::readAll(*reading(), listing);
        listing.sort(which == SymbolListing::Entries::Lines ? SymbolListing::Order::Number
                                                            : SymbolListing::Order::Name);
        for (const SymbolListing::Entry& e : listing.all())
            if (format::symbolLine(listing, e).empty() || format::symbolJson(listing, e, nullptr).empty())
                return "an empty symbol line";
    }

    format::MemoryMap map(fileFormat);
    format::readAll(*reading(), map);
    map.finish(source);
    format::CodeImage image;
    const auto imageReading = reading();
    format::CodeImage::FileCode code(image, 0, imageReading->inPlace());
    format::readAll(*imageReading, code);
    image.finish();
    if (format::mapText(map).empty() || format::mapJson(map, nullptr).find('\n') != std::string::npos ||
        format::mapSvg(map, "fuzz").find("</svg>") == std::string::npos)
        return "a map that does not show";
    for (const format::MemoryMap::Module& m : map.modules())
        for (std::size_t i = 0; i < m.runs.size(); ++i)
            if (m.runs[i].start >= m.runs[i].end ||
                (i > 0 && m.runs[i].start <= m.runs[i - 1].end))
                return "runs of a module out of order or touching";
    const auto& pieces = image.pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].count == 0 || pieces[i].end() > (std::uint64_t{1} << 32) ||
            (i > 0 && pieces[i].start < pieces[i - 1].end()))
            return "pieces of the image out of order or overlapping";

    format::StringSink hex;
    format::IntelHexWriter writer(hex, 16);
    for (const auto& p : pieces)
        writer.write(p.start, p.bytes, p.count);
    writer.finish();
    std::vector<std::pair<std::uint64_t, std::uint8_t>> read;
    const std::string fault = readIntelHex(hex.text, read);
    if (!fault.empty())
        return fault;
    std::size_t k = 0;
    for (const auto& p : pieces)
        for (std::size_t i = 0; i < p.count; ++i, ++k)
            if (k >= read.size() || read[k].first != p.start + i || read[k].second != p.bytes[i])
                return "the Intel HEX does not read back to the image";
    if (k != read.size())
        return "the Intel HEX holds more than the image";

    format::StringSink srec;
    format::SRecordWriter records(srec, 32, format::SRecordWriter::addressBytesFor(image.end()),
                                  "fuzz");
    for (const auto& p : pieces)
        records.write(p.start, p.bytes, p.count);
    records.finish();
    if (image.end() - image.lowest() <= (1u << 20)) {
        format::StringSink binary;
        format::writeBinary(binary, pieces, image.lowest(), image.end(), 0xFF);
        if (binary.text.size() != image.end() - image.lowest())
            return "a binary image of the wrong size";
    }
    return "";
}

} // namespace fuzzcheck

#endif
