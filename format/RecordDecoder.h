// The fields of one record of either format, as every way the tool shows or
// compares them takes them: dump as text and as JSON Lines, and diff. Every
// byte of a record that decodes belongs to a field, the bytes the converter
// passes over included ("reserved"), so that two records with the same
// fields are the same bytes. The fields come from the reading of the file
// (RecordReading.h); those of an OMF XA record are decoded here.
#ifndef MARLOCK_FORMAT_RECORD_DECODER_H
#define MARLOCK_FORMAT_RECORD_DECODER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordScanner.h"
#include "ScopeTracker.h"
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
    // The value of a field that the record's kind always has: 0 or empty
    // where the list lacks it.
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
    // The last byte of a record that has one, judged.
    bool hasChecksum = false;
    std::uint8_t checksum = 0;
    std::uint8_t expectedChecksum = 0; // what the record's bytes call for

    // Whether the content decoded. If not, `reason` says why, and `raw`
    // holds the bytes after the length field (those of a record that
    // decodes too, where the builder keeps them).
    bool decoded = false;
    std::string reason;
    std::vector<std::uint8_t> raw;
    bool cut = false; // the file ends inside the record, or just before its checksum

    FieldList fields;
    // Records made of a list of like entries (symbols, members, values)
    // hold them here, under the name `entriesKey`.
    std::string entriesKey;
    std::vector<FieldList> entries;
    // AOMF type definitions of kinds 0x23 and 0x25: the stored members
    // they use.
    std::uint32_t storedMembers = 0;

    const char* typeName() const;
    bool checksumRight() const { return checksum == expectedChecksum; }
};

// The fields of a code record of either format (AOMF 0x66, OMF XA 0x06),
// its code bytes where they lie in the record, and where in the file they
// begin: what a command reading every code byte of a large file needs.
struct CodeFields {
    std::uint16_t firstWord = 0;
    std::uint32_t address = 0;
    ByteSpan code;
    std::uint64_t at = 0; // the file offset of the first code byte
};

// What the decoder reads in a record, field by field in the order of its
// byte table, with the keys of DecodedRecord's fields; each does nothing
// unless a sink wants it. RecordBuilder builds a DecodedRecord with one; a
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
    // A code record's fields once more, as one value, after they are given
    // one by one.
    virtual void code(const CodeFields& fields) { (void)fields; }
    // An AOMF type definition of kind 0x23 or 0x25 uses the members that
    // the latest member list stored: how many.
    virtual void storedMembers(std::uint32_t count) { (void)count; }
};

// A consumer of a file's records, as a reading (RecordReading.h) hands them
// over: each record's frame, its fields, then the module and scopes that
// stand after it.
class RecordConsumer : public FieldSink {
public:
    // A record begins: its offset and type; its fields follow.
    virtual void beginRecord(const FramedRecord& record) { (void)record; }
    // The record has been read whole and decodes; `structure` says the
    // module and scopes that stand after it. A record that does not decode
    // gets no endRecord(): what the consumer took of its fields is to be
    // forgotten.
    virtual void endRecord(const ScopeTracker& structure) { (void)structure; }
};

// Builds a DecodedRecord of each record it is handed.
class RecordBuilder : public RecordConsumer {
public:
    // With `keepRaw`, every record keeps its bytes in `raw`.
    explicit RecordBuilder(Format format, bool keepRaw = false)
        : format_(format), keepRaw_(keepRaw) {}

    void beginRecord(const FramedRecord& record) override;
    void number(const char* key, std::uint32_t value, int digits) override;
    void text(const char* key, ByteSpan chars) override;
    void bytes(const char* key, ByteSpan bytes) override;
    void entries(const char* key) override { d_.entriesKey = key; }
    void beginEntry() override;
    void endEntries() override { into_ = &d_.fields; }
    void storedMembers(std::uint32_t count) override { d_.storedMembers = count; }

    // The record as read: `record`, its final frame; `fault`, why it does
    // not decode, if it does not; its checksum as judged.
    DecodedRecord take(const FramedRecord& record, const std::string& fault,
                       std::uint8_t expectedChecksum);

private:
    Format format_;
    bool keepRaw_;
    DecodedRecord d_;
    FieldList* into_ = &d_.fields;
};

// Where and why: a record of the file (its offset and type byte), or the
// file as a whole (type -1), and the reason in words.
struct ReadError {
    std::uint64_t offset = 0;
    int type = -1;
    std::string reason;
};

// Reads the fields of an OMF XA record into `sink`; where the record does
// not decode, why (the sink may then have taken some of its fields).
std::optional<ReadError> decodeOmfFields(const FramedRecord& record, FieldSink& sink);

bool isCodeRecord(std::uint8_t type, Format format);
// Whether the record type is one of the format's (format/AomfRecords.def,
// format/OmfRecords.def).
bool isKnownRecord(std::uint8_t type, Format format);
// Symbol records: AOMF 0x72 and 0x75, OMF XA 0x12.
bool isSymbolRecord(std::uint8_t type, Format format);

// The format of a file whose first byte is `first` (-1: the file is empty);
// false when it is in neither.
bool formatFromFirstByte(int first, Format& format);
// Why a file whose first byte is `first` is of neither format, as the
// commands say it: "the file is empty", "neither an AOMF nor an OMF XA file
// (first byte 0x4C)".
std::string formatProblem(int first);

// The name of a record type: "code", "file header", "passed over", ...
const char* recordTypeName(std::uint8_t type, Format format);
const char* formatName(Format format);

} // namespace format

#endif
