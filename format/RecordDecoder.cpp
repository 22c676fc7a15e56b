#include "RecordDecoder.h"

#include <stdexcept>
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
    for (const Field& f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

namespace {
const Field& needed(const FieldList& list, const char* key) {
    const Field* f = list.find(key);
    if (!f)
        throw std::logic_error(std::string("no field ") + key);
    return *f;
}
} // namespace

std::uint32_t FieldList::numberOf(const char* key) const { return needed(*this, key).number; }
const std::string& FieldList::textOf(const char* key) const { return needed(*this, key).text; }
const std::vector<std::uint8_t>& FieldList::bytesOf(const char* key) const {
    return needed(*this, key).bytes;
}

const char* formatName(Format format) { return format == Format::Omf ? "OMF XA" : "AOMF"; }

bool formatFromFirstByte(int first, Format& format) {
    if (first == static_cast<int>(AomfRecord::FileStart))
        format = Format::Aomf;
    else if (first == static_cast<int>(OmfRecord::FileHeader))
        format = Format::Omf;
    else
        return false;
    return true;
}

std::string formatProblem(int first) {
    return first < 0 ? "the file is empty"
                     : "neither an AOMF nor an OMF XA file (first byte " +
                           hex(static_cast<std::uint32_t>(first)) + ")";
}

namespace {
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
    bytesField(s, c, key, c.left());
}

// The bytes left, if any: the content of a record without fields of its
// own, or the bytes after the last field of one with them.
void restIfAny(FieldSink& s, ByteCursor& c, const char* key) {
    if (c.left() > 0)
        restField(s, c, key);
}

// AOMF 0x66: firstWord(2) ignored(2) address(4) code, the rest.
// OMF XA 0x06: opening(1) firstWord(2) address(4) code, the rest.
struct CodeLayout {
    ByteSpan lead; // the ignored bytes (AOMF) or the opening byte (OMF XA)
    CodeFields fields;
};

CodeLayout readCode(ByteCursor& c, Format format) {
    CodeLayout code;
    if (format == Format::Omf)
        code.lead = ByteSpan(c.take(1, "the opening byte"), 1);
    code.fields.firstWord = c.wordLE("the first word");
    if (format == Format::Aomf)
        code.lead = ByteSpan(c.take(2, "reserved"), 2);
    code.fields.address = c.dwordBE("the address");
    const std::size_t count = c.left();
    code.fields.code = ByteSpan(c.take(count, "the code"), count);
    return code;
}

// Kind 0x00 and 0x01: per entry ignored(2) space(2) address(4) type(2) name.
// Kind 0x03: a header of 4 bytes, then per entry number(2) address(4).
void decodeAomfSymbols(ByteCursor& c, FieldSink& s) {
    const auto kind = static_cast<SymbolKind>(c.byte("the kind"));
    s.number("kind", static_cast<std::uint8_t>(kind), 2);
    if (kind == SymbolKind::Named0 || kind == SymbolKind::Named1) {
        s.entries("symbols");
        while (c.left() > 0) {
            s.beginEntry();
            bytesField(s, c, "reserved", 2);
            s.number("space", c.wordLE("an entry's space"), 4);
            s.number("address", c.dwordBE("an entry's address"), 8);
            s.number("type", c.wordLE("an entry's type"), 4);
            s.text("name", c.nameSpan("an entry's name"));
        }
        s.endEntries();
    } else if (kind == SymbolKind::Numbered) {
        bytesField(s, c, "header", 4);
        s.entries("lines");
        while (c.left() > 0) {
            s.beginEntry();
            s.number("number", c.wordLE("an entry's number"), 0);
            s.number("address", c.dwordBE("an entry's address"), 8);
        }
        s.endEntries();
    } else {
        throw ByteCursor::Short("symbol kind " + hex(static_cast<std::uint8_t>(kind)) +
                                " is not converted");
    }
}

void decodeAomfTypeDefinition(ByteCursor& c, FieldSink& s) {
    const std::uint8_t kind = c.byte("the kind");
    s.number("kind", kind, 2);
    switch (static_cast<TypeDefinitionKind>(kind)) {
    case TypeDefinitionKind::MemberList: { // count(2), per member ignored(2) type(2) value(4) name
        const std::uint16_t count = c.wordLE("the member count");
        s.number("count", count, 0);
        s.entries("members");
        for (std::uint32_t i = 0; i < count; ++i) {
            s.beginEntry();
            bytesField(s, c, "reserved", 2);
            s.number("type", c.wordLE("a member's type"), 4);
            s.number("value", c.dwordBE("a member's value"), 8);
            s.text("name", c.nameSpan("a member's name"));
        }
        s.endEntries();
        return;
    }
    case TypeDefinitionKind::SpaceTyped: // space(2) type(2) size(1)
        s.number("space", c.wordLE("the space"), 4);
        s.number("type", c.wordLE("the type"), 4);
        s.number("size", c.byte("the size byte"), 2);
        return;
    case TypeDefinitionKind::ValueChain: { // n(1) ignored(1) element type(2) values(4 each)
        const std::uint8_t count = c.byte("the value count");
        s.number("count", count, 0);
        bytesField(s, c, "reserved", 1);
        s.number("element_type", c.wordLE("the element type"), 4);
        s.entries("values");
        for (unsigned i = 0; i < count; ++i) {
            s.beginEntry();
            s.number("value", c.dwordBE("the values"), 8);
        }
        s.endEntries();
        return;
    }
    case TypeDefinitionKind::TypeWithMembers: // leading type(2) list code(2)
        s.number("leading_type", c.wordLE("the leading type"), 4);
        s.number("list_code", c.wordLE("the list code"), 0);
        return;
    case TypeDefinitionKind::NamedWithMembers: // value(4) ignored(2) name
        s.number("value", c.dwordBE("the value"), 8);
        bytesField(s, c, "reserved", 2);
        s.text("name", c.nameSpan("the name"));
        return;
    case TypeDefinitionKind::TypeWithParameters: // type(2) parameters(2)
        s.number("type", c.wordLE("the type"), 4);
        bytesField(s, c, "parameters", 2);
        return;
    }
    throw ByteCursor::Short("type definition kind " + hex(kind) + " is not converted");
}

void decodeAomf(ByteCursor& c, std::uint8_t type, FieldSink& s) {
    switch (static_cast<AomfRecord>(type)) {
    case AomfRecord::ModuleStart:
        s.text("module", c.nameSpan("the module name"));
        break;
    case AomfRecord::ModuleAttribute:
        s.number("first_content_byte", c.byte("the first content byte"), 2);
        break;
    case AomfRecord::ScopeOpen:
        bytesField(s, c, "reserved", 10);
        s.text("scope", c.nameSpan("the scope name"));
        break;
    case AomfRecord::Code: {
        const CodeLayout code = readCode(c, Format::Aomf);
        s.number("first_word", code.fields.firstWord, 4);
        s.bytes("reserved", code.lead);
        s.number("address", code.fields.address, 8);
        s.bytes("code", code.fields.code);
        break;
    }
    case AomfRecord::Symbols:
    case AomfRecord::SymbolsAlso:
        decodeAomfSymbols(c, s);
        break;
    case AomfRecord::TypeDefinition:
        decodeAomfTypeDefinition(c, s);
        break;
    default:
        restIfAny(s, c, "content");
        return;
    }
    restIfAny(s, c, "after_fields");
}

// Layout 0x0A: per entry ignored(2) address(4) number(4, low byte first).
// Otherwise per entry ignored(2) space(1) address(4) type index(2) name.
void decodeOmfSymbols(ByteCursor& c, FieldSink& s) {
    s.number("kind", c.byte("the kind"), 2);
    const std::uint8_t layout = c.byte("the layout byte");
    s.number("layout", layout, 2);
    const bool numbered = layout == static_cast<std::uint8_t>(SymbolLayout::Numbered);
    s.entries(numbered ? "lines" : "symbols");
    while (c.left() > 0) {
        s.beginEntry();
        bytesField(s, c, "reserved", 2);
        if (numbered) {
            s.number("address", c.dwordBE("an entry's address"), 8);
            s.number("number", c.dwordLE("an entry's number"), 0);
        } else {
            s.number("space", c.byte("an entry's space"), 2);
            s.number("address", c.dwordBE("an entry's address"), 8);
            s.number("type_index", c.wordLE("an entry's type index"), 4);
            s.text("name", c.nameSpan("an entry's name"));
        }
    }
    s.endEntries();
}

void decodeOmf(ByteCursor& c, std::uint8_t type, FieldSink& s) {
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
        const CodeLayout code = readCode(c, Format::Omf);
        s.number("opening", code.lead[0], 2);
        s.number("first_word", code.fields.firstWord, 4);
        s.number("address", code.fields.address, 8);
        s.bytes("code", code.fields.code);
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
    default:
        restIfAny(s, c, "content");
        return;
    }
    restIfAny(s, c, "after_fields");
}

// Builds a DecodedRecord's lists of fields and entries.
class RecordBuilder : public FieldSink {
public:
    explicit RecordBuilder(DecodedRecord& d) : d_(d), into_(&d.fields) {}
    void number(const char* key, std::uint32_t value, int digits) override {
        into_->number(key, value, digits);
    }
    void text(const char* key, ByteSpan chars) override {
        into_->text(key, std::string(reinterpret_cast<const char*>(chars.data()), chars.size()));
    }
    void bytes(const char* key, ByteSpan bytes) override {
        into_->bytes(key, bytes.data(), bytes.size());
    }
    void entries(const char* key) override { d_.entriesKey = key; }
    void beginEntry() override {
        d_.entries.emplace_back();
        into_ = &d_.entries.back();
        into_->fields.reserve(5); // the most fields an entry has
    }
    void endEntries() override { into_ = &d_.fields; }

private:
    DecodedRecord& d_;
    FieldList* into_;
};

void fail(DecodedRecord& d, const FramedRecord& r, const std::string& reason) {
    d.decoded = false;
    d.reason = reason;
    d.raw.assign(r.body.begin(), r.body.end());
    d.fields = {};
    d.entriesKey.clear();
    d.entries.clear();
}

// Why a record cannot be decoded before its fields are read; empty when it
// can be tried.
const char* unframed(const FramedRecord& r) {
    if (r.truncated)
        return "the file ends inside the record";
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
    return recordTypeName(type, format) != kUnknown;
}

bool isSymbolRecord(std::uint8_t type, Format format) {
    if (format == Format::Omf)
        return type == static_cast<std::uint8_t>(OmfRecord::Symbols);
    return type == static_cast<std::uint8_t>(AomfRecord::Symbols) ||
           type == static_cast<std::uint8_t>(AomfRecord::SymbolsAlso);
}

bool decodeCode(const FramedRecord& r, Format format, CodeFields& fields, std::string& reason) {
    reason = unframed(r);
    if (!reason.empty())
        return false;
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        fields = readCode(c, format).fields;
        return true;
    } catch (const ByteCursor::Short& why) {
        reason = why.what();
        return false;
    }
}

bool decodeFields(const FramedRecord& r, Format format, FieldSink& sink, std::string& reason) {
    reason = unframed(r);
    if (!reason.empty())
        return false;
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        if (format == Format::Omf)
            decodeOmf(c, r.type, sink);
        else
            decodeAomf(c, r.type, sink);
        return true;
    } catch (const ByteCursor::Short& why) {
        reason = why.what();
        return false;
    }
}

DecodedRecord decodeRecord(const FramedRecord& r, Format format) {
    DecodedRecord d;
    d.format = format;
    d.offset = r.offset;
    d.type = r.type;
    d.hasLength = r.hasLength;
    d.length = r.length;
    if (!r.truncated && !r.body.empty()) {
        d.hasChecksum = true;
        d.checksum = r.body.back();
        d.expectedChecksum = r.plainSum();
    }
    RecordBuilder builder(d);
    std::string reason;
    d.decoded = decodeFields(r, format, builder, reason);
    if (!d.decoded)
        fail(d, r, reason);
    return d;
}

} // namespace format
