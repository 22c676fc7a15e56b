/*
 * Holds the field values that dump, JSON and diff share, the names of both formats and their
 * record types, and the OMF XA decoder. decodeOmfFields checks the frame, then walks the content
 * with a ByteCursor and hands each field to a FieldSink in byte order; a field that runs short
 * throws, and the throw becomes a ReadError. RecordBuilder is one such sink: between beginRecord
 * and take it fills a DecodedRecord, pointing its target list at each entry and back. take then
 * stamps the frame, checksum and fault on the result and resets the builder for the next record.
 */
#include "RecordDecoder.h"

#include <utility>

#include "AomfRecords.h"
#include "ByteCursor.h"
#include "OmfRecords.h"
#include "Text.h"

namespace format {

std::string Field::shown() const {
    switch (kind) {
    case Kind::Number:
        return digits > 0 ? hex(number, digits) : std::to_string(number);
    case Kind::Text:
        return quoted(text);
    case Kind::Bytes:
        // An empty byte field shows as "(none)" rather than as nothing.
        return bytes.empty() ? "(none)" : hexBytes(bytes.data(), bytes.size(), bytes.size());
    }
    return {};
}

Field numberField(std::uint32_t value, int digits) {
    Field f;
    f.number = value;
    f.digits = digits;
    return f;
}

Field textField(std::string text) {
    Field f;
    f.kind = Field::Kind::Text;
    f.text = std::move(text);
    return f;
}

Field bytesField(std::vector<std::uint8_t> bytes) {
    Field f;
    f.kind = Field::Kind::Bytes;
    f.bytes = std::move(bytes);
    return f;
}

void FieldList::number(const char* key, std::uint32_t value, int digits) {
    fields.push_back(numberField(value, digits));
    // The key is set after the value is built, because numberField also makes the keyless values
    // diff sets side by side.
    fields.back().key = key;
}

void FieldList::text(const char* key, std::string value) {
    fields.push_back(textField(std::move(value)));
    fields.back().key = key;
}

void FieldList::bytes(const char* key, const std::uint8_t* from, std::size_t count) {
    fields.push_back(bytesField({from, from + count}));
    fields.back().key = key;
}

const Field* FieldList::find(const std::string& key) const {
    // A linear search: where a key repeats, the first field with it wins.
    for (const Field& f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

namespace {
// The field, or one with no value where the list lacks it.
const Field& needed(const FieldList& list, const char* key) {
    // A static default field, number 0 with empty text and bytes, so the reference returned
    // outlives the call.
    static const Field none;
    const Field* f = list.find(key);
    return f ? *f : none;
}
} // namespace

std::uint32_t FieldList::numberOf(const char* key) const { return needed(*this, key).number; }
const std::string& FieldList::textOf(const char* key) const { return needed(*this, key).text; }
const std::vector<std::uint8_t>& FieldList::bytesOf(const char* key) const {
    return needed(*this, key).bytes;
}

const char* formatName(Format format) { return format == Format::Omf ? "OMF XA" : "AOMF"; }

bool formatFromFirstByte(int first, Format& format) {
    // `format` is left untouched when the byte matches neither format.
    if (first == static_cast<int>(AomfRecord::FileStart))
        format = Format::Aomf;
    else if (first == static_cast<int>(OmfRecord::FileHeader))
        format = Format::Omf;
    else
        return false;
    return true;
}

std::string formatProblem(int first) {
    // A negative first byte is the -1 that stands for an empty file.
    return first < 0 ? "the file is empty"
                     : "neither an AOMF nor an OMF XA file (first byte " +
                           hex(static_cast<std::uint32_t>(first)) + ")";
}

namespace {
// One array whose address recordTypeName returns for every unnamed type, so isKnownRecord can
// compare pointers instead of text.
const char kUnknown[] = "unknown";
} // namespace

const char* recordTypeName(std::uint8_t type, Format format) {
    const char* name = format == Format::Aomf ? aomfRecordName(type) : omfRecordName(type);
    return name ? name : kUnknown;
}

const char* DecodedRecord::typeName() const { return recordTypeName(type, format); }

namespace {

// Each decoder reads its record's fields in the order of its byte table
// and hands them to the sink. A field that runs past the record throws
// ByteCursor::Short.

void bytesField(FieldSink& s, ByteCursor& c, const char* key, std::size_t count) {
    s.bytes(key, ByteSpan(c.take(count, key), count));
}

void restField(FieldSink& s, ByteCursor& c, const char* key) {
    // Takes every byte left, so the cursor is empty afterwards.
    bytesField(s, c, key, c.left());
}

// The bytes left, if any: the content of a record without fields of its
// own, or the bytes after the last field of one with them.
void restIfAny(FieldSink& s, ByteCursor& c, const char* key) {
    if (c.left() > 0)
        restField(s, c, key);
}

// OMF XA 0x06: opening(1) firstWord(2) address(4) code, the rest.
// Layout 0x0A: per entry ignored(2) address(4) number(4, low byte first).
// Otherwise per entry ignored(2) space(1) address(4) type index(2) name.
// An entry whose fixed fields do not fit is cut short as a whole.
void decodeOmfSymbols(ByteCursor& c, FieldSink& s) {
    s.number("kind", c.byte("the kind"), 2);
    const std::uint8_t layout = c.byte("the layout byte");
    s.number("layout", layout, 2);
    // The layout byte alone picks the entry shape; any value other than 0x0A reads named entries.
    const bool numbered = layout == static_cast<std::uint8_t>(SymbolLayout::Numbered);
    s.entries(numbered ? "lines" : "symbols");
    while (c.left() > 0) {
        // Checks the fixed bytes before beginEntry, so an entry too short for them throws before
        // the sink sees any of it. Numbered: 2+4+4 = 10; named: 2+1+4+2 = 9, before the name.
        c.need(numbered ? 10 : 9, "an entry");
        s.beginEntry();
        bytesField(s, c, "reserved", 2);
        if (numbered) {
            s.number("address", c.dwordBE("an entry's address"), 8);
            s.number("number", c.dwordLE("an entry's number"), 0);
        } else {
            s.number("space", c.byte("an entry's space"), 2);
            s.number("address", c.dwordBE("an entry's address"), 8);
            s.number("type_index", c.wordLE("an entry's type index"), 4);
            // The name follows the checked bytes, so it can still run short after beginEntry and
            // leave the sink a partial entry.
            s.text("name", c.nameSpan("an entry's name"));
        }
    }
    s.endEntries();
}

// `at` is the file offset of the first content byte.
void decodeOmf(ByteCursor& c, std::uint8_t type, std::uint64_t at, FieldSink& s) {
    switch (static_cast<OmfRecord>(type)) {
    case OmfRecord::FileHeader:
        bytesField(s, c, "reserved", 2);
        s.text("path", c.nameSpan("the path"));
        break;
    case OmfRecord::FileEnd:
        s.text("path", c.nameSpan("the path"));
        break;
    case OmfRecord::Banner:
        bytesField(s, c, "reserved", 4);
        s.text("banner", c.nameSpan("the banner"));
        break;
    case OmfRecord::Scope:
        s.number("opening", c.byte("the opening byte"), 2);
        s.number("kind", c.byte("the scope kind"), 0);
        s.number("attribute", c.byte("the attribute"), 0);
        s.text("name", c.nameSpan("the name"));
        break;
    case OmfRecord::Code: {
        s.number("opening", c.byte("the opening byte"), 2);
        CodeFields code;
        code.firstWord = c.wordLE("the first word");
        s.number("first_word", code.firstWord, 4);
        code.address = c.dwordBE("the address");
        s.number("address", code.address, 8);
        // used() counts the bytes read so far: opening 1 + first word 2 + address 4 = 7. For a
        // record at offset 100, content starts at 103 and the code at 110.
        code.at = at + c.used();
        const std::size_t count = c.left();
        code.code = ByteSpan(c.take(count, "the code"), count);
        s.bytes("code", code.code);
        s.code(code);
        break;
    }
    case OmfRecord::Symbols:
        decodeOmfSymbols(c, s);
        break;
    case OmfRecord::TypeDefinition:
        s.number("inner_length", c.byte("the inner length"), 0);
        s.number("opening", c.byte("the opening byte"), 2);
        s.number("own_index", c.wordLE("the own type index"), 4);
        restField(s, c, "fields");
        break;
    // Unknown types keep their whole content as one field and return, since no bytes are left for
    // after_fields.
    default:
        restIfAny(s, c, "content");
        return;
    }
    // Bytes beyond the known fields still become a field, so every decoded byte belongs to one.
    restIfAny(s, c, "after_fields");
}

void fail(DecodedRecord& d, const FramedRecord& r, const std::string& reason) {
    d.decoded = false;
    d.reason = reason;
    // raw is the body, less its last byte where the frame marks that byte missing.
    d.raw.assign(r.body.begin(), r.body.end() - (r.lastByteMissing ? 1 : 0));
    // Drops whatever fields the sink took before the failure, so no partial fields survive.
    d.fields = {};
    d.entriesKey.clear();
    d.entries.clear();
}

// Why a record cannot be decoded before its fields are read; empty when it
// can be tried.
const char* unframed(const FramedRecord& r) {
    if (r.truncated)
        return "the file ends inside the record";
    // The body must hold at least the checksum byte, since decoding leaves out the last byte.
    if (r.body.empty())
        return "the record has no checksum byte";
    return "";
}

} // namespace

bool isCodeRecord(std::uint8_t type, Format format) {
    return format == Format::Omf ? type == static_cast<std::uint8_t>(OmfRecord::Code)
                                 : type == static_cast<std::uint8_t>(AomfRecord::Code);
}

bool isKnownRecord(std::uint8_t type, Format format) {
    // Compares against kUnknown's address, not its text.
    return recordTypeName(type, format) != kUnknown;
}

bool isSymbolRecord(std::uint8_t type, Format format) {
    if (format == Format::Omf)
        return type == static_cast<std::uint8_t>(OmfRecord::Symbols);
    return type == static_cast<std::uint8_t>(AomfRecord::Symbols) ||
           type == static_cast<std::uint8_t>(AomfRecord::SymbolsAlso);
}

std::optional<ReadError> decodeOmfFields(const FramedRecord& r, FieldSink& sink) {
    // An empty reason means the record can be tried.
    if (const char* reason = unframed(r); *reason)
        return ReadError{r.offset, r.type, reason};
    // The last body byte is the checksum, so it is kept out of the content.
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        // The type byte and the two-byte length come before the content, so the content starts at
        // offset + 3.
        decodeOmf(c, r.type, r.offset + 3, sink);
        return std::nullopt;
    } catch (const ByteCursor::Short& why) {
        return ReadError{r.offset, r.type, why.what()};
    }
}

void RecordBuilder::beginRecord(const FramedRecord&) {
    // A fresh record, with fields going to the top-level list again.
    d_ = DecodedRecord();
    into_ = &d_.fields;
}

void RecordBuilder::number(const char* key, std::uint32_t value, int digits) {
    into_->number(key, value, digits);
}

void RecordBuilder::text(const char* key, ByteSpan chars) {
    // The characters are copied byte for byte, with no conversion.
    into_->text(key, std::string(reinterpret_cast<const char*>(chars.data()), chars.size()));
}

void RecordBuilder::bytes(const char* key, ByteSpan bytes) {
    into_->bytes(key, bytes.data(), bytes.size());
}

void RecordBuilder::beginEntry() {
    d_.entries.emplace_back();
    into_ = &d_.entries.back();
    // A named symbol entry has five fields (reserved, space, address, type_index, name); a
    // numbered one has three.
    into_->fields.reserve(5); // the most fields an entry has
}

DecodedRecord RecordBuilder::take(const FramedRecord& r, const std::string& fault,
                                  std::uint8_t expectedChecksum) {
    // Moves the record out and resets, so into_ points into the builder's new record and not into
    // the one returned.
    DecodedRecord d = std::move(d_);
    d_ = DecodedRecord();
    into_ = &d_.fields;
    d.format = format_;
    d.offset = r.offset;
    d.type = r.type;
    d.hasLength = r.hasLength;
    d.length = r.length;
    // A checksum is judged only when the frame holds its last byte.
    if (!r.truncated && !r.body.empty() && !r.lastByteMissing) {
        d.hasChecksum = true;
        d.checksum = r.body.back();
        d.expectedChecksum = expectedChecksum;
    }
    d.cut = r.truncated || r.lastByteMissing;
    // An empty fault means the record decoded; otherwise fail() clears the fields and keeps the
    // raw bytes.
    d.decoded = fault.empty();
    if (!d.decoded)
        fail(d, r, fault);
    else if (keepRaw_)
        d.raw.assign(r.body.begin(), r.body.end() - (r.lastByteMissing ? 1 : 0));
    return d;
}

} // namespace format
