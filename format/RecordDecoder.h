// The fields of one record of either format, decoded once for every way the
// tool shows or compares them: dump as text and as JSON Lines, and diff.
// Every byte of a record that decodes belongs to a field, the bytes the
// converter passes over included ("reserved"), so that two records with
// the same fields are the same bytes.
#ifndef MARLOCK_FORMAT_RECORD_DECODER_H
#define MARLOCK_FORMAT_RECORD_DECODER_H

#include <cstdint>
#include <string>
#include <vector>

#include "RecordScanner.h"
#include "Text.h"

namespace format {

enum class Format { Aomf, Omf };

struct Field {
    enum class Kind { Number, Text, Bytes };

    std::string key;              // its stable name: the JSON key, diff's name
    Kind kind = Kind::Number;
    std::uint32_t number = 0;
    int digits = 0;               // a number shown in hex with this many digits; 0: decimal
    std::string text;             // a name's characters, as stored
    std::vector<std::uint8_t> bytes;

    // The value as people read it: 0x0012, 7, "main", or bytes in hex.
    std::string shown() const;
    bool operator==(const Field& other) const {
        return key == other.key && kind == other.kind && number == other.number &&
               text == other.text && bytes == other.bytes;
    }
};

// A value with no key, as diff sets two side by side.
Field numberField(std::uint32_t value, int digits = 0);
Field textField(std::string text);
Field bytesField(std::vector<std::uint8_t> bytes);

// Fields in the order of the record.
struct FieldList {
    std::vector<Field> fields;

    void number(const char* key, std::uint32_t value, int digits = 0);
    void text(const char* key, std::string value);
    void bytes(const char* key, const std::uint8_t* from, std::size_t count);

    // The field of that name, or null.
    const Field* find(const std::string& key) const;
    // The value of a field that the record's kind always has.
    std::uint32_t numberOf(const char* key) const;
    const std::string& textOf(const char* key) const;
    const std::vector<std::uint8_t>& bytesOf(const char* key) const;
};

struct DecodedRecord {
    Format format = Format::Aomf;
    std::uint64_t offset = 0;
    std::uint8_t type = 0;
    bool hasLength = false;
    std::uint32_t length = 0;
    // The last byte of a record that has one; OMF XA checksums are judged.
    bool hasChecksum = false;
    std::uint8_t checksum = 0;
    std::uint8_t expectedChecksum = 0; // OMF XA: the plain sum the byte should hold

    // Whether the content decoded. If not, `reason` says why, and `raw`
    // holds the bytes after the length field.
    bool decoded = false;
    std::string reason;
    std::vector<std::uint8_t> raw;

    FieldList fields;
    // Records made of a list of like entries (symbols, members, values)
    // hold them here, under the name `entriesKey`.
    std::string entriesKey;
    std::vector<FieldList> entries;

    const char* typeName() const;
    bool checksumRight() const { return checksum == expectedChecksum; }
};

DecodedRecord decodeRecord(const FramedRecord& record, Format format);

// What the decoder reads in a record, field by field in the order of its
// byte table, with the keys of DecodedRecord's fields; each does nothing
// unless a sink wants it. decodeRecord builds a DecodedRecord with one; a
// command that needs a few fields of many records takes only those.
class FieldSink {
public:
    virtual ~FieldSink() = default;
    virtual void number(const char* key, std::uint32_t value, int digits) {
        (void)key, (void)value, (void)digits;
    }
    virtual void text(const char* key, ByteSpan characters) { (void)key, (void)characters; }
    virtual void bytes(const char* key, ByteSpan bytes) { (void)key, (void)bytes; }
    // A record made of like entries names them with `key`; the fields of
    // each entry follow its beginEntry(), and endEntries() the last entry.
    virtual void entries(const char* key) { (void)key; }
    virtual void beginEntry() {}
    virtual void endEntries() {}
};

// Reads the fields of `record` into `sink`; false, with the reason, when the
// record does not decode (the sink may then have taken some of its fields).
bool decodeFields(const FramedRecord& record, Format format, FieldSink& sink,
                  std::string& reason);

// The fields of a code record of either format (AOMF 0x66, OMF XA 0x06),
// its code bytes where they lie in the record: the part of decodeRecord
// that a command reading every code byte of a large file needs, without a
// copy.
struct CodeFields {
    std::uint16_t firstWord = 0;
    std::uint32_t address = 0;
    ByteSpan code;
};
bool isCodeRecord(std::uint8_t type, Format format);
// Whether the record type is one of the format's (format/AomfRecords.h,
// format/OmfRecords.h).
bool isKnownRecord(std::uint8_t type, Format format);
// Symbol records: AOMF 0x72 and 0x75, OMF XA 0x12.
bool isSymbolRecord(std::uint8_t type, Format format);
// False, with the reason, when the record does not decode.
bool decodeCode(const FramedRecord& record, Format format, CodeFields& fields,
                std::string& reason);

// The format of a file whose first byte is `first` (-1: the file is empty);
// false when it is in neither.
bool formatFromFirstByte(int first, Format& format);
// Why a file whose first byte is `first` is of neither format, as the
// commands say it: "the file is empty", "neither an AOMF nor an OMF XA file
// (first byte 0x4C)".
std::string formatProblem(int first);

// How the records of a file are read to be converted: an AOMF file as the
// converter reads it, an OMF XA file by its length fields.
inline RecordScanner::Framing framingAsConverted(Format format) {
    return format == Format::Aomf ? RecordScanner::Framing::AsConverted
                                  : RecordScanner::Framing::ByLength;
}

// The name of a record type: "code", "file header", "passed over", ...
const char* recordTypeName(std::uint8_t type, Format format);
const char* formatName(Format format);

} // namespace format

#endif
