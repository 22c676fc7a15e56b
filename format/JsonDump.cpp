/*
 * Builds each line of the JSON output of dump, check and diff. Every function fills an
 * ordered_json object, whose keys keep the order in which they are set, and returns it through
 * jsonText as one line. hexString, value and object turn the fields of a decoded record into JSON
 * in one way for both dump and diff, so that a field's value reads the same in both.
 */
#include "JsonDump.h"

#include "Json.h"

namespace format {
namespace {

// Two uppercase hex digits per byte with no separators: {0x0A, 0xFF} gives "0AFF", and no bytes
// give an empty string.
std::string hexString(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

Json value(const Field& f) {
    switch (f.kind) {
    case Field::Kind::Number:
        return f.number;
    case Field::Kind::Text:
        return jsonName(f.text);
    case Field::Kind::Bytes:
        return hexString(f.bytes);
    }
    // Reached only for a kind outside the three cases above.
    return nullptr;
}

Json object(const FieldList& list) {
    Json o = Json::object();
    // A repeated key keeps its first place and takes the later value.
    for (const Field& f : list.fields)
        o[f.key] = value(f);
    return o;
}


} // namespace

std::string dumpHeaderJson(Format format, const std::string& version, const std::string* file) {
    Json line = Json::object();
    if (file)
        line["file"] = jsonFileName(*file);
    line["format"] = formatName(format);
    line["tool"] = "marlock";
    line["version"] = version;
    return jsonText(line);
}

std::string jsonLine(const DecodedRecord& d, const FramedRecord& framed, const std::string* file) {
    Json line = Json::object();
    if (file)
        line["file"] = jsonFileName(*file);
    line["offset"] = d.offset;
    // The offset just past the record: a record at 89 that takes 13 bytes in the file ends at 102.
    line["end"] = d.offset + framed.sizeInFile();
    line["type"] = d.type;
    line["name"] = d.typeName();
    if (d.hasLength)
        line["length"] = d.length;
    if (d.hasChecksum) {
        line["checksum"] = d.checksum;
        line["checksum_ok"] = d.checksumRight();
    }
    if (d.decoded) {
        Json fields = object(d.fields);
        // The entries go in as one array under their key, after the plain fields.
        if (!d.entriesKey.empty()) {
            Json entries = Json::array();
            for (const FieldList& e : d.entries)
                entries.push_back(object(e));
            fields[d.entriesKey] = std::move(entries);
        }
        line["fields"] = std::move(fields);
    } else {
        line["error"] = d.reason;
    }
    line["raw"] = hexString(framed.bytesInFile());
    return jsonText(line);
}

std::string findingJson(const std::string& file, const Finding& f, bool fails) {
    Json line = Json::object();
    line["file"] = jsonFileName(file);
    line["offset"] = f.offset;
    // A negative type marks a finding about no single record, and the key is left out.
    if (f.type >= 0)
        line["type"] = f.type;
    line["severity"] = fails ? "problem" : "warning";
    line["text"] = f.text;
    return jsonText(line);
}

std::string checkFailureJson(const std::string& file, const std::string& text) {
    Json line = Json::object();
    line["file"] = jsonFileName(file);
    line["severity"] = "problem";
    line["text"] = text;
    return jsonText(line);
}

std::string checkSummaryJson(const CheckSummary& s) {
    Json summary = Json::object();
    summary["files"] = s.files;
    summary["failed"] = s.failed;
    summary["problems"] = s.problems;
    summary["warnings"] = s.warnings;
    // The summary object is wrapped under the key "summary".
    return jsonText(Json{{"summary", summary}});
}

std::string differenceJson(const Difference& d) {
    using Kind = Difference::Kind;
    // A File difference is about no record, so both offsets, the type and the name are null.
    const bool inA = d.kind == Kind::Changed || d.kind == Kind::OnlyInA;
    const bool inB = d.kind == Kind::Changed || d.kind == Kind::OnlyInB;
    Json line = Json::object();
    line["offset_a"] = inA ? Json(d.offsetA) : Json(nullptr);
    line["offset_b"] = inB ? Json(d.offsetB) : Json(nullptr);
    line["type"] = d.kind == Kind::File ? Json(nullptr) : Json(d.type);
    line["name"] = d.kind == Kind::File ? Json(nullptr) : Json(d.typeName);
    if (d.kind == Kind::OnlyInA || d.kind == Kind::OnlyInB) {
        line["only_in"] = inA ? "a" : "b";
    } else {
        line["field"] = d.key;
        // A side whose record lacks the field gives null.
        line["a"] = d.a ? value(*d.a) : Json(nullptr);
        line["b"] = d.b ? value(*d.b) : Json(nullptr);
        if (d.expectedA)
            line["expected_a"] = *d.expectedA;
        if (d.expectedB)
            line["expected_b"] = *d.expectedB;
    }
    line["text"] = d.text;
    return jsonText(line);
}

std::string diffSummaryJson(const DiffSummary& s) {
    Json summary = Json::object();
    summary["file_a"] = jsonFileName(s.fileA);
    summary["file_b"] = jsonFileName(s.fileB);
    summary["differences"] = s.differences;
    summary["shown"] = s.shown;
    return jsonText(Json{{"summary", summary}});
}

} // namespace format
