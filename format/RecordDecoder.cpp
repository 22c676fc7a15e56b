#include "RecordDecoder.h"

#include <stdexcept>

#include "AomfRecords.h"
#include "ByteCursor.h"
#include "OmfRecords.h"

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

void FieldList::number(const char* key, std::uint32_t value, int digits) {
    Field f;
    f.key = key;
    f.number = value;
    f.digits = digits;
    fields.push_back(std::move(f));
}

void FieldList::text(const char* key, std::string value) {
    Field f;
    f.key = key;
    f.kind = Field::Kind::Text;
    f.text = std::move(value);
    fields.push_back(std::move(f));
}

void FieldList::bytes(const char* key, const std::uint8_t* from, std::size_t count) {
    Field f;
    f.key = key;
    f.kind = Field::Kind::Bytes;
    f.bytes.assign(from, from + count);
    fields.push_back(std::move(f));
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

namespace {
const char* aomfTypeName(AomfRecord type) {
    switch (type) {
    case AomfRecord::FileStart: return "file start";
    case AomfRecord::ModuleStart: return "module start";
    case AomfRecord::ModuleAttribute: return "module attribute";
    case AomfRecord::ModuleEnd: return "module end";
    case AomfRecord::ScopeOpen: return "scope open";
    case AomfRecord::ScopeClose: return "scope close";
    case AomfRecord::Code: return "code";
    case AomfRecord::Symbols: case AomfRecord::SymbolsAlso: return "symbols";
    case AomfRecord::TypeDefinition: return "type definition";
    case AomfRecord::Passed32: case AomfRecord::Passed42: case AomfRecord::Passed9A:
    case AomfRecord::Passed9C: return "passed over";
    }
    return "unknown";
}

const char* omfTypeName(OmfRecord type) {
    switch (type) {
    case OmfRecord::FileHeader: return "file header";
    case OmfRecord::Banner: return "banner";
    case OmfRecord::FileEnd: return "file end";
    case OmfRecord::Scope: return "scope";
    case OmfRecord::Code: return "code";
    case OmfRecord::Symbols: return "symbols";
    case OmfRecord::TypeDefinition: return "type definition";
    }
    return "unknown";
}
} // namespace

const char* recordTypeName(std::uint8_t type, Format format) {
    return format == Format::Aomf ? aomfTypeName(static_cast<AomfRecord>(type))
                                  : omfTypeName(static_cast<OmfRecord>(type));
}

const char* DecodedRecord::typeName() const { return recordTypeName(type, format); }

namespace {

// Each decoder reads its record's fields in the order of its byte table.
// A field that runs past the record throws ByteCursor::Short.

void bytesField(FieldList& f, ByteCursor& c, const char* key, std::size_t count) {
    f.bytes(key, c.take(count, key), count);
}

void restField(FieldList& f, ByteCursor& c, const char* key) {
    const std::size_t count = c.left();
    f.bytes(key, c.take(count, key), count);
}

// The bytes left, if any: the content of a record without fields of its
// own, or the bytes after the last field of one with them.
void restIfAny(FieldList& f, ByteCursor& c, const char* key) {
    if (c.left() > 0)
        restField(f, c, key);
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
void decodeAomfSymbols(ByteCursor& c, DecodedRecord& d) {
    const auto kind = static_cast<SymbolKind>(c.byte("the kind"));
    d.fields.number("kind", static_cast<std::uint8_t>(kind), 2);
    if (kind == SymbolKind::Named0 || kind == SymbolKind::Named1) {
        d.entriesKey = "symbols";
        while (c.left() > 0) {
            FieldList e;
            bytesField(e, c, "reserved", 2);
            e.number("space", c.wordLE("an entry's space"), 4);
            e.number("address", c.dwordBE("an entry's address"), 8);
            e.number("type", c.wordLE("an entry's type"), 4);
            e.text("name", c.name("an entry's name"));
            d.entries.push_back(std::move(e));
        }
    } else if (kind == SymbolKind::Numbered) {
        bytesField(d.fields, c, "header", 4);
        d.entriesKey = "lines";
        while (c.left() > 0) {
            FieldList e;
            e.number("number", c.wordLE("an entry's number"));
            e.number("address", c.dwordBE("an entry's address"), 8);
            d.entries.push_back(std::move(e));
        }
    } else {
        throw ByteCursor::Short("symbol kind " + hex(static_cast<std::uint8_t>(kind)) +
                                " is not converted");
    }
}

void decodeAomfTypeDefinition(ByteCursor& c, DecodedRecord& d) {
    FieldList& f = d.fields;
    const std::uint8_t kind = c.byte("the kind");
    f.number("kind", kind, 2);
    switch (static_cast<TypeDefinitionKind>(kind)) {
    case TypeDefinitionKind::MemberList: { // count(2), per member ignored(2) type(2) value(4) name
        const std::uint16_t count = c.wordLE("the member count");
        f.number("count", count);
        d.entriesKey = "members";
        for (std::uint32_t i = 0; i < count; ++i) {
            FieldList e;
            bytesField(e, c, "reserved", 2);
            e.number("type", c.wordLE("a member's type"), 4);
            e.number("value", c.dwordBE("a member's value"), 8);
            e.text("name", c.name("a member's name"));
            d.entries.push_back(std::move(e));
        }
        return;
    }
    case TypeDefinitionKind::SpaceTyped: // space(2) type(2) size(1)
        f.number("space", c.wordLE("the space"), 4);
        f.number("type", c.wordLE("the type"), 4);
        f.number("size", c.byte("the size byte"), 2);
        return;
    case TypeDefinitionKind::ValueChain: { // n(1) ignored(1) element type(2) values(4 each)
        const std::uint8_t count = c.byte("the value count");
        f.number("count", count);
        bytesField(f, c, "reserved", 1);
        f.number("element_type", c.wordLE("the element type"), 4);
        d.entriesKey = "values";
        for (unsigned i = 0; i < count; ++i) {
            FieldList e;
            e.number("value", c.dwordBE("the values"), 8);
            d.entries.push_back(std::move(e));
        }
        return;
    }
    case TypeDefinitionKind::TypeWithMembers: // leading type(2) list code(2)
        f.number("leading_type", c.wordLE("the leading type"), 4);
        f.number("list_code", c.wordLE("the list code"));
        return;
    case TypeDefinitionKind::NamedWithMembers: // value(4) ignored(2) name
        f.number("value", c.dwordBE("the value"), 8);
        bytesField(f, c, "reserved", 2);
        f.text("name", c.name("the name"));
        return;
    case TypeDefinitionKind::TypeWithParameters: // type(2) parameters(2)
        f.number("type", c.wordLE("the type"), 4);
        bytesField(f, c, "parameters", 2);
        return;
    }
    throw ByteCursor::Short("type definition kind " + hex(kind) + " is not converted");
}

void decodeAomf(ByteCursor& c, DecodedRecord& d) {
    FieldList& f = d.fields;
    switch (static_cast<AomfRecord>(d.type)) {
    case AomfRecord::ModuleStart:
        f.text("module", c.name("the module name"));
        break;
    case AomfRecord::ModuleAttribute:
        f.number("first_content_byte", c.byte("the first content byte"), 2);
        break;
    case AomfRecord::ScopeOpen:
        bytesField(f, c, "reserved", 10);
        f.text("scope", c.name("the scope name"));
        break;
    case AomfRecord::Code: {
        const CodeLayout code = readCode(c, Format::Aomf);
        f.number("first_word", code.fields.firstWord, 4);
        f.bytes("reserved", code.lead.data(), code.lead.size());
        f.number("address", code.fields.address, 8);
        f.bytes("code", code.fields.code.data(), code.fields.code.size());
        break;
    }
    case AomfRecord::Symbols:
    case AomfRecord::SymbolsAlso:
        decodeAomfSymbols(c, d);
        break;
    case AomfRecord::TypeDefinition:
        decodeAomfTypeDefinition(c, d);
        break;
    default:
        restIfAny(f, c, "content");
        return;
    }
    restIfAny(f, c, "after_fields");
}

// Layout 0x0A: per entry ignored(2) address(4) number(4, low byte first).
// Otherwise per entry ignored(2) space(1) address(4) type index(2) name.
void decodeOmfSymbols(ByteCursor& c, DecodedRecord& d) {
    d.fields.number("kind", c.byte("the kind"), 2);
    const std::uint8_t layout = c.byte("the layout byte");
    d.fields.number("layout", layout, 2);
    const bool numbered = layout == static_cast<std::uint8_t>(SymbolLayout::Numbered);
    d.entriesKey = numbered ? "lines" : "symbols";
    while (c.left() > 0) {
        FieldList e;
        bytesField(e, c, "reserved", 2);
        if (numbered) {
            e.number("address", c.dwordBE("an entry's address"), 8);
            e.number("number", c.dwordLE("an entry's number"));
        } else {
            e.number("space", c.byte("an entry's space"), 2);
            e.number("address", c.dwordBE("an entry's address"), 8);
            e.number("type_index", c.wordLE("an entry's type index"), 4);
            e.text("name", c.name("an entry's name"));
        }
        d.entries.push_back(std::move(e));
    }
}

void decodeOmf(ByteCursor& c, DecodedRecord& d) {
    FieldList& f = d.fields;
    switch (static_cast<OmfRecord>(d.type)) {
    case OmfRecord::FileHeader:
        bytesField(f, c, "reserved", 2);
        f.text("path", c.name("the path"));
        break;
    case OmfRecord::FileEnd:
        f.text("path", c.name("the path"));
        break;
    case OmfRecord::Banner:
        bytesField(f, c, "reserved", 4);
        f.text("banner", c.name("the banner"));
        break;
    case OmfRecord::Scope:
        f.number("opening", c.byte("the opening byte"), 2);
        f.number("kind", c.byte("the scope kind"));
        f.number("attribute", c.byte("the attribute"));
        f.text("name", c.name("the name"));
        break;
    case OmfRecord::Code: {
        const CodeLayout code = readCode(c, Format::Omf);
        f.number("opening", code.lead[0], 2);
        f.number("first_word", code.fields.firstWord, 4);
        f.number("address", code.fields.address, 8);
        f.bytes("code", code.fields.code.data(), code.fields.code.size());
        break;
    }
    case OmfRecord::Symbols:
        decodeOmfSymbols(c, d);
        break;
    case OmfRecord::TypeDefinition:
        f.number("inner_length", c.byte("the inner length"));
        f.number("opening", c.byte("the opening byte"), 2);
        f.number("own_index", c.wordLE("the own type index"), 4);
        restField(f, c, "fields");
        break;
    default:
        restIfAny(f, c, "content");
        return;
    }
    restIfAny(f, c, "after_fields");
}

void fail(DecodedRecord& d, const FramedRecord& r, const std::string& reason) {
    d.decoded = false;
    d.reason = reason;
    d.raw.assign(r.body.begin(), r.body.end());
    d.fields = {};
    d.entriesKey.clear();
    d.entries.clear();
}

} // namespace

bool isCodeRecord(std::uint8_t type, Format format) {
    return format == Format::Omf ? type == static_cast<std::uint8_t>(OmfRecord::Code)
                                 : type == static_cast<std::uint8_t>(AomfRecord::Code);
}

bool decodeCode(const FramedRecord& r, Format format, CodeFields& fields, std::string& reason) {
    if (r.truncated) {
        reason = "the file ends inside the record";
        return false;
    }
    if (r.length == 0) {
        reason = "the record has no checksum byte";
        return false;
    }
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        fields = readCode(c, format).fields;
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
    if (r.truncated) {
        fail(d, r, "the file ends inside the record");
        return d;
    }
    if (r.length == 0) {
        fail(d, r, "the record has no checksum byte");
        return d;
    }
    d.hasChecksum = true;
    d.checksum = r.body.back();
    d.expectedChecksum = r.plainSum();
    ByteCursor c(r.body.data(), r.body.size() - 1);
    try {
        if (format == Format::Omf)
            decodeOmf(c, d);
        else
            decodeAomf(c, d);
        d.decoded = true;
    } catch (const ByteCursor::Short& why) {
        fail(d, r, why.what());
    }
    return d;
}

} // namespace format
