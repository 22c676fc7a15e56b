// The one reading of each format (converter/FileReading.h), record kind by
// record kind: from a record's bytes to the fields every command takes, as
// dump --json writes them, and to what the reading says is wrong, against
// what a conversion of the same bytes does. Expected fields come from the
// byte tables of the formats, written out by hand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "FileReading.h"
#include "JsonDump.h"
#include "OmfChecker.h"
#include "RecordBuilder.h"
#include "TestSupport.h"

namespace {

using aomf::Bytes;
using aomf::cat;
using Json = nlohmann::json;

// One record as read: its frame, its fields as dump --json gives them, and
// why it does not decode.
struct Read {
    format::FramedRecord frame;
    Json fields;
    std::string fault;
    bool checksumRight = true;
};

struct Reading {
    std::vector<Read> records;
    std::optional<format::ReadError> incomplete;
};

// Reads every record of `file`, past those that do not decode.
Reading readAll(const Bytes& file) {
    format::MemorySource source(file.data(), file.size());
    std::string why;
    const auto reading = marlock::openReading(source, why);
    EXPECT_TRUE(reading) << why;
    Reading all;
    if (!reading)
        return all;
    format::RecordBuilder builder(reading->format());
    format::FramedRecord r;
    while (reading->next(r, builder)) {
        const format::DecodedRecord d = builder.take(r, reading->fault(), reading->expectedChecksum());
        const Json line = Json::parse(format::jsonLine(d, r, nullptr));
        all.records.push_back({r, line.value("fields", Json()), reading->fault(),
                               reading->checksumRight()});
    }
    all.incomplete = reading->incomplete();
    return all;
}

// ------------------------------------------------------------------- AOMF

// A record of an AOMF file and what the reading gives of it, standing in
// a module of its own after the file's start record (at offset 12).
struct AomfRow {
    const char* label;
    Bytes record;
    const char* fields; // as JSON; null: the record does not decode
    const char* fault;  // why not
};

void PrintTo(const AomfRow& row, std::ostream* os) { *os << row.label; }

const Bytes kModuleStart = aomf::moduleStart("m"); // 6 bytes: the record under test is at 18

Bytes fileWith(const Bytes& record) {
    return cat({aomf::fileStart(), kModuleStart, record, aomf::moduleEnd()});
}

std::vector<AomfRow> aomfRows() {
    using namespace aomf;
    return {
        {"PassedOver32", passedOver(0x32, 3), R"({"content": "A5A5A5"})", ""},
        {"PassedOver9C", passedOver(0x9C, 0), "{}", ""},
        {"ModuleAttribute", moduleAttribute('0'), R"({"first_content_byte": 48, "after_fields": "00"})",
         ""},
        // Nothing but its checksum, which a conversion takes for the first
        // content byte of the module start before it.
        {"ModuleAttributeWithoutContent", record(0xC8, {}), "{}", ""},
        {"ScopeOpen", scopeOpen("f"), R"({"reserved": "00000000000000000000", "scope": "f"})", ""},
        {"ScopeClose", scopeClose(), R"({"content": "0000"})", ""},
        {"Code", code(0x1234, 0x00012345, {0xAA}),
         R"({"first_word": 4660, "reserved": "0000", "address": 74565, "code": "AA"})", ""},
        {"NamedSymbols72", symbols(0x00, namedSymbol(0x07, 0x120, 0x84, "?main")),
         R"({"kind": 0, "symbols": [{"reserved": "0000", "space": 7, "address": 288,
                                     "type": 132, "name": "?main"}]})",
         ""},
        {"NamedSymbols75", symbols(0x01, namedSymbol(0x0E, 0x390, 0x01, "_LED"), 0x75),
         R"({"kind": 1, "symbols": [{"reserved": "0000", "space": 14, "address": 912,
                                     "type": 1, "name": "_LED"}]})",
         ""},
        {"LineEntries", symbols(0x03, numberedBody(numberedSymbol(12, 0x120))),
         R"({"kind": 3, "header": "00000000", "lines": [{"number": 12, "address": 288}]})", ""},
        {"MemberList", memberList({member(0x03, 0x00010000, "ON")}),
         R"({"kind": 32, "count": 1, "members": [{"reserved": "0000", "type": 3,
                                                   "value": 65536, "name": "ON"}]})",
         ""},
        {"SpaceTyped", spaceTyped(0x04, 0x03, 0x02),
         R"({"kind": 33, "space": 4, "type": 3, "size": 2, "after_fields": "00"})", ""},
        {"ValueChain", valueChain(0x04, {0x00020000}),
         R"({"kind": 34, "count": 1, "reserved": "00", "element_type": 4,
             "values": [{"value": 131072}]})",
         ""},
        {"TypeWithMembers", typeWithMembers(0x00, 11), R"({"kind": 35, "leading_type": 0, "list_code": 11})",
         ""},
        {"NamedWithMembers", namedWithMembers(0x00020000, "T"),
         R"({"kind": 37, "value": 131072, "reserved": "0000", "name": "T"})", ""},
        {"TypeWithParameters", typeWithParameters(0x05, 0x00, 0x02),
         R"({"kind": 38, "type": 5, "parameters": "0002"})", ""},
        // What a conversion stops at, with the reason.
        {"CodeWithoutCode", code(0x1234, 0, {}), nullptr, "the record holds no code byte"},
        {"CodeOfOneByte", record(0x66, {0x34}), nullptr, "the record ends inside the first word"},
        {"SymbolKind02", symbols(0x02, {}), nullptr, "symbol kind 0x02 is not converted"},
        {"EntriesLeaveBytesOver", symbols(0x00, cat({namedSymbol(4, 0, 3, "a"), {0x00}})), nullptr,
         "the last 1 byte(s) of the entries hold no whole entry"},
        {"LineEntriesCutShort", symbols(0x03, cat({zeros(4), {0x01}})), nullptr,
         "a body of 5 bytes is not a header of 4 and entries of 6 bytes"},
        {"TypeDefinitionKind24", typeDefinition(0x24, {}), nullptr,
         "type definition kind 0x24 is not converted"},
        {"UntranslatableType", symbols(0x00, namedSymbol(0x07, 0, 0x09, "x")), nullptr,
         "a type code has no OMF XA type index (Internal error 3: type convertion!)"},
        {"UntranslatableSpace", spaceTyped(0x10, 0x02, 1), nullptr,
         "a memory-space code has no OMF XA space (Internal error 6: space translation!)"},
        {"UnknownType", record(0x67, {0x01}), nullptr,
         "its type is unknown, and a conversion stops at it"},
    };
}

class AomfRecordKind : public testing::TestWithParam<AomfRow> {};

TEST_P(AomfRecordKind, ReadsItsFieldsOrSaysWhyNot) {
    const AomfRow& row = GetParam();
    const Reading read = readAll(fileWith(row.record));
    ASSERT_EQ(read.records.size(), 4u);
    const Read& r = read.records[2];
    EXPECT_EQ(r.frame.offset, 18u);
    EXPECT_EQ(r.fault, row.fault);
    if (row.fields) {
        EXPECT_EQ(r.fields, Json::parse(row.fields));
    }
    EXPECT_TRUE(r.checksumRight);
    // The conversion stops at the record exactly where the reading does.
    const support::Converted c = support::convert(fileWith(row.record));
    const bool stops = c.report.error || c.report.result == CONVERT_UNHANDLED_RECORD;
    EXPECT_EQ(stops, !r.fault.empty());
    if (stops) {
        EXPECT_EQ(c.report.recordOffset, 18u);
    }
    // A record a conversion stops at leaves the rest read on by its length
    // field; the file as a whole is read.
    EXPECT_EQ(read.records[3].frame.type, 0xC6);
    EXPECT_FALSE(read.incomplete) << read.incomplete->reason;
}

INSTANTIATE_TEST_SUITE_P(Aomf, AomfRecordKind, testing::ValuesIn(aomfRows()),
                         [](const auto& info) { return std::string(info.param.label); });

// Every record kind cut after each of its bytes: the records before it are
// read; it is cut short, or (its checksum alone missing) read as a
// conversion reads it, with the file said to end one byte short. A
// conversion of the same bytes stops at the record the reading first says
// does not decode (with whatever error the bytes it reads past the end,
// 0xFF, lead it to): a module attribute record cut short stops it at the
// module start before it, which looks at it.
TEST(AomfRecordKind, CutAfterEachByte) {
    for (const AomfRow& row : aomfRows()) {
        if (!std::string(row.fault).empty())
            continue;
        const Bytes whole = cat({aomf::fileStart(), kModuleStart, row.record});
        for (std::size_t cut = 19; cut < whole.size(); ++cut) {
            SCOPED_TRACE(std::string(row.label) + " cut to " + std::to_string(cut) + " bytes");
            const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            const Reading read = readAll(file);
            ASSERT_EQ(read.records.size(), 3u);
            ASSERT_TRUE(read.incomplete);
            const support::Converted c = support::convert(file);
            const Read* stopped = nullptr;
            for (const Read& r : read.records)
                if (!stopped && !r.fault.empty())
                    stopped = &r;
            if (!stopped) {
                EXPECT_EQ(cut, whole.size() - 1);
                EXPECT_TRUE(read.records[2].frame.lastByteMissing);
                EXPECT_EQ(read.incomplete->offset, 18u);
                EXPECT_EQ(read.incomplete->reason, "is cut one byte short: the file ends before "
                                                   "its checksum, which a conversion reads as 0xFF");
                EXPECT_FALSE(c.report.error);
                continue;
            }
            ASSERT_TRUE(c.report.error);
            EXPECT_EQ(stopped->frame.offset, c.report.recordOffset);
            EXPECT_EQ(stopped->fault, stopped->frame.truncated
                                          ? "the file ends inside the record"
                                          : "the file ends inside the record after it, which a "
                                            "conversion reads with it");
            EXPECT_TRUE(read.records[2].frame.truncated);
        }
    }
}

// Records 0xC0, 0xC6, 0x70 and 0x76 are read by their fields: a length
// field that says otherwise does not move where the next record begins.
TEST(AomfRecordKind, RecordsReadByTheirFieldsWhateverTheLengthSays) {
    Bytes start = aomf::moduleStart("m");
    start[1] = 0x40; // the checksum is then wrong too
    const Reading read = readAll(cat({aomf::fileStart(), start, aomf::moduleEnd()}));
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[1].frame.sizeInFile(), 6u);
    EXPECT_FALSE(read.records[1].checksumRight);
    EXPECT_EQ(read.records[2].frame.offset, 18u);
    EXPECT_FALSE(read.incomplete);
}

// A flipped code byte breaks the record's checksum; a file cut between two
// records leaves its module open.
TEST(AomfRecordKind, DamageBetweenAndInsideRecordsIsSeen) {
    Bytes code = aomf::code(1, 0x100, {0x11, 0x22});
    code[12] ^= 0x01;
    Reading read = readAll(fileWith(code));
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_FALSE(read.records[2].checksumRight);
    EXPECT_FALSE(read.incomplete);

    read = readAll(cat({aomf::fileStart(), kModuleStart, aomf::code(1, 0x100, {0x11})}));
    ASSERT_TRUE(read.incomplete);
    EXPECT_EQ(read.incomplete->type, -1);
    EXPECT_EQ(read.incomplete->offset, 31u);
    EXPECT_EQ(read.incomplete->reason,
              "the file ends inside module \"m\", before its module end record 0xC6");
}

// ----------------------------------------------------------------- OMF XA

// A record of an OMF XA file, after its header and banner (at offset 83)
// and before its end record, and what check finds in the file.
struct OmfRow {
    const char* label;
    Bytes record;
    const char* fields;
    const char* fault;
    std::vector<std::string> findings;
};

void PrintTo(const OmfRow& row, std::ostream* os) { *os << row.label; }

std::vector<OmfRow> omfRows() {
    using aomf::dwordBE;
    using aomf::name;
    using aomf::wordLE;
    return {
        {"Scope", omf::scope(1, "f"), R"({"opening": 2, "kind": 1, "attribute": 1, "name": "f"})", "",
         {"warning offset 105: 1 scope(s) never closed"}},
        {"Code", omf::record(0x06, cat({{0x06}, wordLE(0x1234), dwordBE(0x100), {0xAA}})),
         R"({"opening": 6, "first_word": 4660, "address": 256, "code": "AA"})", "", {}},
        {"NamedSymbols", omf::record(0x12, cat({{0x00, 0x09, 0x00, 0x00, 0x07}, dwordBE(0x120),
                                                wordLE(0xFFFB), name("_main")})),
         R"({"kind": 0, "layout": 9, "symbols": [{"reserved": "0000", "space": 7,
             "address": 288, "type_index": 65531, "name": "_main"}]})",
         "", {}},
        {"LineEntries", omf::record(0x12, cat({{0x03, 0x0A, 0x00, 0x00}, dwordBE(0x120),
                                               {0x0C, 0x00, 0x00, 0x00}})),
         R"({"kind": 3, "layout": 10, "lines": [{"reserved": "0000", "address": 288,
                                                 "number": 12}]})",
         "", {}},
        {"TypeDefinition", omf::typeDefinition(0xFFFF, {0x04, 0x00}),
         R"({"inner_length": 5, "opening": 6, "own_index": 65535, "fields": "0400"})", "", {}},
        // What does not decode, and what check says of it.
        {"NoChecksum", Bytes{0x0A, 0x00, 0x00}, nullptr, "the record has no checksum byte",
         {"problem offset 83: length 0 leaves no room for the checksum"}},
        {"ScopeNameCut", omf::record(0x0A, {0x02, 0x00, 0x01, 0x05, 'm'}), nullptr,
         "the record ends inside the name",
         {"problem offset 83: the length field is too short: the record ends inside the name"}},
        {"CodeCutInsideTheAddress", omf::record(0x06, {0x06, 0x34, 0x12, 0x00}), nullptr,
         "the record ends inside the address",
         {"problem offset 83: the length field is too short: the record ends inside the address"}},
        {"EntryCutShort", omf::record(0x12, {0x00, 0x09, 0x00, 0x00, 0x07}), nullptr,
         "the record ends inside an entry",
         {"problem offset 83: the length field is too short: the record ends inside an entry"}},
    };
}

class OmfRecordKind : public testing::TestWithParam<OmfRow> {};

TEST_P(OmfRecordKind, ReadsItsFieldsAndIsCheckedByThem) {
    const OmfRow& row = GetParam();
    const Bytes file = cat({support::kFileHeader, support::banner(), row.record, support::kFileEnd});
    const Reading read = readAll(file);
    ASSERT_EQ(read.records.size(), 4u);
    const Read& r = read.records[2];
    EXPECT_EQ(r.frame.offset, 83u);
    EXPECT_EQ(r.fault, row.fault);
    if (row.fields) {
        EXPECT_EQ(r.fields, Json::parse(row.fields));
    }
    EXPECT_FALSE(read.incomplete);
    std::vector<std::string> findings;
    for (const format::Finding& f : format::checkOmfFile(file.data(), file.size()))
        findings.push_back(std::string(f.isProblem() ? "problem" : "warning") + " offset " +
                           std::to_string(f.offset) + ": " + f.text);
    EXPECT_EQ(findings, row.findings);
}

INSTANTIATE_TEST_SUITE_P(Omf, OmfRecordKind, testing::ValuesIn(omfRows()),
                         [](const auto& info) { return std::string(info.param.label); });

// An OMF XA file is whole when it ends with its end record.
TEST(OmfRecordKind, AFileWithoutItsEndRecordIsNotWhole) {
    const Bytes file = cat({support::kFileHeader, support::banner()});
    const Reading read = readAll(file);
    ASSERT_TRUE(read.incomplete);
    EXPECT_EQ(read.incomplete->offset, 83u);
    EXPECT_EQ(read.incomplete->reason, "the file does not end with an end record 0x04");
}

} // namespace
