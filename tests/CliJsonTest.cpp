// Runs the real marlock binary's JSON outputs, dump --json, check --json and
// diff --json, and dump --full: the JSON is parsed, and each record's fields
// are held against the values the record builder was given.
#include <nlohmann/json.hpp>

#include "CliSupport.h"

namespace {

using namespace clitest;
using Json = nlohmann::json;

// Each line of standard output parsed as one JSON value.
std::vector<Json> jsonLines(const std::string& out) {
    // An output that ends in a newline yields no empty last line, since getline stops at the end
    // of the stream. An empty line in the middle would reach Json::parse and fail the test. No
    // output at all gives an empty vector.
    std::vector<Json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(Json::parse(line)); // throws, failing the test, if not JSON
    return lines;
}

// One record as dump --json must describe it. No end offset is stored: expectRecords takes it from
// the next entry's offset, or from the file size for the last entry.
struct ExpectedRecord {
    std::uint64_t offset;
    unsigned type;
    const char* name;
    const char* fields; // the "fields" object, as JSON
};

// Spells bytes as uppercase hex, two digits each and no separator, so {0xAA, 0xBB} gives "AABB",
// the same form as a record's "raw". The buffer of 3 holds both digits and snprintf's terminator.
std::string hexOf(const Bytes& bytes) {
    std::string text;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += two;
    }
    return text;
}

// The lines of dump --json of `file`: the first names the format and the
// tool's version, as --version gives it; each record's "end" is where the
// next begins, and the "raw" bytes of all of them are the file's.
void expectRecords(const std::vector<Json>& lines, const std::string& format, const Bytes& file,
                   const std::vector<ExpectedRecord>& expected) {
    // The first line is the header and each record adds one more, so 16 records give 17 lines.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    // Asks the binary for its own version so the header check follows whatever version is built,
    // rather than a fixed string.
    const std::string version = clitest::marlock(fs::temp_directory_path(), "--version").out;
    // rfind with position 0 only matches at the very start, so this checks for the "marlock "
    // prefix.
    ASSERT_EQ(version.rfind("marlock ", 0), 0u) << version;
    // substr(8, size - 9) drops the 8 characters of "marlock " and the trailing newline. A
    // 12-character output leaves 3 characters for the header's "version".
    EXPECT_EQ(lines[0], Json({{"format", format}, {"tool", "marlock"},
                              {"version", version.substr(8, version.size() - 9)}}));
    // Joining every record's raw hex and comparing it with the whole file shows that the records
    // cover the file in order, with no gap and no overlap.
    std::string raw;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& line = lines[i + 1];
        // Prints the record's full JSON beside any failing check in this iteration, so a failure
        // shows which record it came from.
        SCOPED_TRACE(line.dump());
        EXPECT_EQ(line["offset"], expected[i].offset);
        // Records are contiguous, so each end is the next record's offset. The last record ends at
        // the file size.
        EXPECT_EQ(line["end"], i + 1 < expected.size() ? expected[i + 1].offset : file.size());
        EXPECT_EQ(line["type"], expected[i].type);
        EXPECT_EQ(line["name"], expected[i].name);
        // The expected fields are parsed rather than compared as text, so spacing and key order in
        // the literals do not matter.
        EXPECT_EQ(line["fields"], Json::parse(expected[i].fields));
        raw += line["raw"].get<std::string>();
    }
    EXPECT_EQ(raw, hexOf(file));
}

// Each trailing offset is where that record starts. The file start record takes 12 bytes, so
// module start begins at 12, and so on down to module end at 184.
TEST_F(MarlockTool, JsonDumpGivesEveryFieldOfEveryAomfRecordKind) {
    put("t.aof",
        cat({aomf::fileStart(),                                                    // 0
             aomf::moduleStart("blink"),                                           // 12
             aomf::moduleAttribute('0'),                                           // 22
             aomf::scopeOpen("main"),                                              // 28
             aomf::code(0x1234, 0x00012345, {0xAA, 0xBB}),                         // 47
             aomf::symbols(0x00, aomf::namedSymbol(0x0E, 0x10, 0x03, "main")),     // 61
             aomf::symbols(0x03, aomf::numberedBody(aomf::numberedSymbol(7, 0x20)), 0x75), // 81
             aomf::memberList({aomf::member(0x02, 0x01, "a")}),                    // 96
             aomf::spaceTyped(0x04, 0x02, 0x01),                                   // 113
             aomf::valueChain(0x05, {1, 2}),                                       // 124
             aomf::typeWithMembers(0x04, 10),                                      // 141
             aomf::namedWithMembers(0x07, "e"),                                    // 150
             aomf::typeWithParameters(0x05, 0x01, 0x02),                           // 163
             aomf::passedOver(0x42, 2),                                            // 172
             aomf::scopeClose(),                                                   // 178
             aomf::moduleEnd()}));                                                 // 184
    const Outcome r = run("dump --json t.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expectRecords(
        jsonLines(r.out), "AOMF", contents("t.aof"),
        {
            {0, 0xC4, "file start", R"({"content": "05626C696E6B0000"})"},
            {12, 0xC0, "module start", R"({"module": "blink"})"},
            {22, 0xC8, "module attribute", R"({"first_content_byte": 48, "after_fields": "00"})"},
            {28, 0x70, "scope open", R"({"reserved": "00000000000000000000", "scope": "main"})"},
            {47, 0x66, "code",
             R"({"first_word": 4660, "reserved": "0000", "address": 74565, "code": "AABB"})"},
            {61, 0x72, "symbols",
             R"({"kind": 0, "symbols": [{"reserved": "0000", "space": 14, "address": 16,
                                         "type": 3, "name": "main"}]})"},
            {81, 0x75, "symbols",
             R"({"kind": 3, "header": "00000000", "lines": [{"number": 7, "address": 32}]})"},
            {96, 0x76, "type definition",
             R"({"kind": 32, "count": 1, "members": [{"reserved": "0000", "type": 2,
                                                       "value": 1, "name": "a"}]})"},
            {113, 0x76, "type definition",
             R"({"kind": 33, "space": 4, "type": 2, "size": 1, "after_fields": "00"})"},
            {124, 0x76, "type definition",
             R"({"kind": 34, "count": 2, "reserved": "00", "element_type": 5,
                 "values": [{"value": 1}, {"value": 2}]})"},
            {141, 0x76, "type definition", R"({"kind": 35, "leading_type": 4, "list_code": 10})"},
            {150, 0x76, "type definition",
             R"({"kind": 37, "value": 7, "reserved": "0000", "name": "e"})"},
            {163, 0x76, "type definition", R"({"kind": 38, "type": 5, "parameters": "0102"})"},
            {172, 0x42, "passed over", R"({"content": "A5A5"})"},
            {178, 0x71, "scope close", R"({"content": "0000"})"},
            {184, 0xC6, "module end", R"({"content": "00"})"},
        });
}

TEST_F(MarlockTool, JsonDumpGivesEveryFieldOfEveryOmfRecordKindAndJudgesChecksums) {
    // Builds a kind-0 symbols record whose dump is traced below. dwordBE(0x10) is read big-endian
    // as address 16. The 0x20 byte becomes space 32. wordLE(0x0003) is read little-endian as
    // type_index 3.
    const Bytes symbols = omf::record(
        0x12, cat({{0x00, 0x09, 0x00, 0x00, 0x20}, aomf::dwordBE(0x10), aomf::wordLE(0x0003),
                   aomf::name("_main")}));
    // Builds a kind-3 line record with layout 0x0A (10) and address dwordBE(0x20), which is 32.
    // The bytes 07 01 come out as line number 263, that is 0x0107 read low byte first.
    const Bytes lines = omf::record(
        0x12, cat({{0x03, 0x0A, 0x00, 0x00}, aomf::dwordBE(0x20), {0x07, 0x01, 0x00, 0x00}}));
    // Overwrites the code record's last byte, its checksum, with 0x00. The stored value no longer
    // matches the 0x2A the tool computes.
    const Bytes badChecksum = withByte(kCode, kCode.size() - 1, 0x00);
    // The trailing offsets are the record starts, so the damaged code record sits at 89, as both
    // error messages say.
    put("t.abs", cat({kHeaderT, support::banner(), kModuleStartM, badChecksum,        // 0, 12, 80, 89
                      symbols, lines, omf::typeDefinition(0xFFFF, {0x01, 0x00}),      // 102, 123, 139
                      kModuleEndM, kEndT}));                                           // 149, 158
    // The wrong checksum fails the file, unless the records are taken as
    // they are; the dump is the same either way.
    const Outcome refused = run("dump --json t.abs");
    // Without --ignore-checksums one bad checksum sets status 1, yet standard output still carries
    // the whole dump.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "marlock: t.abs: offset 89: checksum 0x00 is wrong, expected 0x2A\n"
                           "marlock: t.abs: records with a wrong checksum fail the file "
                           "(--ignore-checksums takes them as they are)\n");
    const Outcome r = run("dump --json --ignore-checksums t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "marlock: t.abs: warning: offset 89: checksum 0x00 is wrong, expected 0x2A\n");
    // The two runs differ only in status and standard error. The JSON lines are byte for byte the
    // same.
    EXPECT_EQ(refused.out, r.out);
    const std::vector<Json> records = jsonLines(r.out);
    expectRecords(
        records, "OMF XA", contents("t.abs"),
        {
            {0, 0xFF, "file header", R"({"reserved": "0101", "path": "t.abs"})"},
            {12, 0x37, "banner",
             R"({"reserved": "01220241",
                 "banner": "From Raisonance AOMF format to Brelvorth OMF Ostrelle v.2.3"})"},
            {80, 0x0A, "scope", R"({"opening": 2, "kind": 0, "attribute": 1, "name": "m"})"},
            {89, 0x06, "code",
             R"({"opening": 6, "first_word": 4660, "address": 74565, "code": "AABB"})"},
            {102, 0x12, "symbols",
             R"({"kind": 0, "layout": 9, "symbols": [{"reserved": "0000", "space": 32,
                 "address": 16, "type_index": 3, "name": "_main"}]})"},
            {123, 0x12, "symbols",
             R"({"kind": 3, "layout": 10, "lines": [{"reserved": "0000", "address": 32,
                                                     "number": 263}]})"},
            {139, 0x20, "type definition",
             R"({"inner_length": 5, "opening": 6, "own_index": 65535, "fields": "0100"})"},
            {149, 0x0A, "scope", R"({"opening": 2, "kind": 3, "attribute": 1, "name": "m"})"},
            {158, 0x04, "file end", R"({"path": "t.abs"})"},
        });
    // Ten lines: the format header plus nine records.
    ASSERT_EQ(records.size(), 10u);
    // Index 1 is the first record, the file header. It has a correct checksum, so its length,
    // checksum and checksum_ok are all present.
    EXPECT_EQ(records[1]["length"], 9);
    EXPECT_EQ(records[1]["checksum"], 0xE7);
    EXPECT_EQ(records[1]["checksum_ok"], true);
    // Index 4 is the code record at offset 89, which carries the zeroed checksum.
    EXPECT_EQ(records[4]["checksum"], 0x00);
    EXPECT_EQ(records[4]["checksum_ok"], false);
    // With a single file on the command line, records carry no "file" key. With several files they
    // do, as the next test shows.
    EXPECT_FALSE(records[1].contains("file"));
}

// A record that does not decode gives its raw bytes and the reason; names
// give each byte as the character of its code; several files name theirs.
TEST_F(MarlockTool, JsonDumpOfRawRecordsOddNamesAndSeveralFiles) {
    // The code record has one content byte 0x34, so its raw is 66 02 00 34 64: a length of 2 read
    // low byte first, covering content plus checksum. That ends it at 17. The module start ends at
    // 25. The last 4 bytes declare 2 bytes of content but only 1 follows.
    put("x.aof", cat({aomf::fileStart(), aomf::record(0x66, {0x34}), aomf::moduleStart("\xE9t\xE9"),
                      Bytes{0xC0, 0x02, 0x00, 0x01}}));
    put("h.abs", cat({kHeaderT, kEndT}));
    const Outcome r = run("dump --json x.aof h.abs");
    EXPECT_EQ(r.status, 1); // x.aof has records that do not decode
    const std::vector<Json> records = jsonLines(r.out);
    // x.aof gives its header and four records; h.abs gives its header and two records, for eight
    // lines.
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[0]["file"], "x.aof");
    EXPECT_EQ(records[0]["format"], "AOMF");
    // The record is whole and its checksum 100 (0x64) is right, but one content byte is too short
    // to decode, so "error" and "raw" stand where "fields" would be.
    EXPECT_EQ(records[2], Json::parse(R"({"file": "x.aof", "offset": 12, "end": 17, "type": 102,
        "name": "code", "length": 2, "checksum": 100, "checksum_ok": true,
        "error": "the record ends inside the first word", "raw": "6602003464"})"));
    // Byte 0xE9 becomes the character U+00E9, and the JSON text carries it as the UTF-8 pair C3
    // A9.
    EXPECT_EQ(records[3]["fields"]["module"], "\xC3\xA9t\xC3\xA9"); // é t é
    // The record is cut off by the end of the file, so no checksum or checksum_ok is given, and
    // end is the file size, 29.
    EXPECT_EQ(records[4], Json::parse(R"({"file": "x.aof", "offset": 25, "end": 29, "type": 192,
        "name": "module start", "length": 2, "error": "the file ends inside the record",
        "raw": "C0020001"})"));
    EXPECT_EQ(records[5]["file"], "h.abs");
    EXPECT_EQ(records[5]["format"], "OMF XA");
    EXPECT_EQ(records[6]["file"], "h.abs");
    // kHeaderT names "t.abs", so the end record repeats that path even in h.abs.
    EXPECT_EQ(records[7]["fields"]["path"], "t.abs");
}

// check --json: one object per finding, in file order, a file that cannot
// be checked as one problem, and the summary last; --strict makes the
// warning a problem. Offsets as in CheckGoesOnPastABadFile.
TEST_F(MarlockTool, JsonCheckGivesEachFindingThenASummary) {
    // head is 12 + 68 + 9 = 89 bytes long, so whatever follows it starts at 89. Byte 8 of
    // kModuleEndM is its checksum. d.abs's end record starts at 98, after the 9-byte module end.
    const Bytes head = cat({kHeaderT, support::banner(), kModuleStartM});
    put("a.abs", expectedT());
    put("b.abs", cat({head, withByte(kModuleEndM, 8, 0x00), kEndT}));
    put("w.abs", cat({head, kEndT}));
    put("d.abs", cat({head, kModuleEndM, omf::fileEnd("u.abs")}));
    const char* const b = R"({"file": "b.abs", "offset": 89, "type": 10, "severity": "problem",
                              "text": "checksum 0x00 is wrong, expected 0x84"})";
    const char* const missing = R"({"file": "missing", "severity": "problem",
                                    "text": "cannot open: No such file or directory"})";
    const char* const d = R"({"file": "d.abs", "offset": 98, "type": 4, "severity": "problem",
        "text": "the end record's path \"u.abs\" differs from the header's \"t.abs\""})";
    // One template serves both the plain run and the --strict run; only the severity is put in.
    const std::string w = R"({"file": "w.abs", "offset": 99, "severity": "%s",
                              "text": "the last module has no module end scope record"})";
    // replace returns a reference to line, but the lambda's deduced return type is std::string, so
    // the result is copied out.
    const auto withSeverity = [&](const char* severity) {
        std::string line = w;
        return line.replace(line.find("%s"), 2, severity);
    };

    // a.abs is sound and adds no line. The missing file gives one problem with no offset or type.
    // Three files fail (b.abs, missing, d.abs), while w.abs only warns.
    Outcome r = run("check --json a.abs b.abs missing w.abs d.abs");
    EXPECT_EQ(r.status, 1);
    // In JSON mode the open failure is reported on standard output, not on standard error.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<Json>{Json::parse(b), Json::parse(missing),
                                 Json::parse(withSeverity("warning")), Json::parse(d),
                                 Json::parse(R"({"summary": {"files": 5, "failed": 3,
                                                  "problems": 3, "warnings": 1}})")}));

    // --strict turns the warning into a problem, so w.abs fails on its own and the warning count
    // drops to 0.
    r = run("check --json --strict w.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<Json>{Json::parse(withSeverity("problem")),
                                 Json::parse(R"({"summary": {"files": 1, "failed": 1,
                                                  "problems": 1, "warnings": 0}})")}));

    r = run("check --json a.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Compared as raw text, this also fixes the compact spelling, the key order files, failed,
    // problems, warnings, and the trailing newline.
    EXPECT_EQ(r.out, "{\"summary\":{\"files\":1,\"failed\":0,\"problems\":0,\"warnings\":0}}\n");
}

// diff --json: each difference with both values as dump --json gives
// them, the value a wrong checksum should have, a record only one file
// has, an empty file; the summary counts what --limit leaves out.
TEST_F(MarlockTool, JsonDiffGivesBothValuesOfEachDifferenceThenASummary) {
    put("t.abs", expectedT());
    // Byte 10 of kCode is its first code byte, so AA becomes AC and the old checksum is left in
    // place. The byte rises by 2, and the checksum diff expects, 0x2C, is 2 above the stored 0x2A.
    put("code.abs", cat({kHeaderT, support::banner(), kModuleStartM, withByte(kCode, 10, 0xAC),
                         kModuleEndM, kEndT}));
    Outcome r = run("diff --json t.abs code.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // One changed byte gives two differences: the code bytes, and checksum. The stored checksums
    // are equal (42 and 42), so expected_b shows what b's checksum should be.
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<Json>{
                  Json::parse(R"j({"offset_a": 89, "offset_b": 89, "type": 6, "name": "code",
                      "field": "code", "a": "AABB", "b": "ACBB",
                      "text": "code: 1 of 2 bytes differs, the first at address 0x00012345"})j"),
                  Json::parse(R"j({"offset_a": 89, "offset_b": 89, "type": 6, "name": "code",
                      "field": "checksum", "a": 42, "b": 42, "expected_b": 44,
                      "text": "checksum: 0x2A / 0x2A (wrong in code.abs: expected 0x2C)"})j"),
                  Json::parse(R"j({"summary": {"file_a": "t.abs", "file_b": "code.abs",
                                              "differences": 2, "shown": 2}})j")}));

    // --limit cuts the lines shown, not the count. The summary still says 2 differences but only 1
    // shown, so two lines come out.
    r = run("diff --json --limit 1 t.abs code.abs");
    EXPECT_EQ(r.status, 1);
    const std::vector<Json> limited = jsonLines(r.out);
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_EQ(limited[1], Json::parse(R"j({"summary": {"file_a": "t.abs", "file_b": "code.abs",
                                                      "differences": 2, "shown": 1}})j"));

    // The module's code record at 18 (14 bytes), then one only b has at 32.
    const Bytes code = aomf::code(0x1234, 0x10, {0xAA, 0xBB});
    // two.aof repeats one.aof and adds a second code record before module end, so every record up
    // to the code record at 18 pairs off.
    put("one.aof", cat({aomf::fileStart(), aomf::moduleStart("m"), code, aomf::moduleEnd()}));
    put("two.aof", cat({aomf::fileStart(), aomf::moduleStart("m"), code,
                        aomf::code(0x1234, 0x12, {0xCC}), aomf::moduleEnd()}));
    r = run("diff --json one.aof two.aof");
    EXPECT_EQ(r.status, 1);
    // A record only b has gives null for offset_a and names its side in only_in, with no field, a
    // or b.
    EXPECT_EQ(jsonLines(r.out).at(0),
              Json::parse(R"j({"offset_a": null, "offset_b": 32, "type": 102, "name": "code",
                              "only_in": "b", "text": "only in two.aof"})j"));

    put("empty", {});
    r = run("diff --json t.abs empty");
    EXPECT_EQ(r.status, 1);
    // An empty file has no records to pair, so offsets, type and name are all null and the
    // difference is reported against the content.
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<Json>{
                  Json::parse(R"j({"offset_a": null, "offset_b": null, "type": null, "name": null,
                      "field": "content", "a": "not empty", "b": "empty",
                      "text": "empty is empty, t.abs is not"})j"),
                  Json::parse(R"j({"summary": {"file_a": "t.abs", "file_b": "empty",
                                              "differences": 1, "shown": 1}})j")}));

    r = run("diff --json t.abs t.abs");
    EXPECT_EQ(r.status, 0);
    // Identical files give status 0 and only the summary, with both counts 0.
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<Json>{Json::parse(R"j({"summary": {"file_a": "t.abs",
                  "file_b": "t.abs", "differences": 0, "shown": 0}})j")}));
}

// --full shows what a dump cuts short without it: code bytes past 16, the
// fields of an OMF XA type definition past 32.
TEST_F(MarlockTool, FullDumpShowsEveryByte) {
    // code holds the bytes 00 to 13 and fields holds 80 to A7, so each position shows up in the
    // output as a different byte.
    Bytes code(20), fields(40);
    for (std::size_t i = 0; i < code.size(); ++i)
        code[i] = std::uint8_t(i);
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = std::uint8_t(0x80 + i);
    put("t.aof", cat({aomf::fileStart(), aomf::code(0x1234, 0x10, code)}));
    put("t.abs", cat({kHeaderT, omf::typeDefinition(0x21, fields), kEndT}));
    // A plain dump stops after the 16th code byte and ends the line with " ...".
    const std::string codeCut = "    20 code bytes: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ...";
    const std::string codeFull = "    20 code bytes: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "
                                 "10 11 12 13";
    std::string fieldsFull = "    fields:";
    for (std::uint8_t b : fields) {
        // Four chars hold the space, two hex digits and the terminator.
        char two[4];
        std::snprintf(two, sizeof two, " %02X", b);
        fieldsFull += two;
    }
    // "    fields:" is 11 characters and each byte adds 3 (" XX"), so 11 + 32 × 3 = 107 characters
    // keep exactly the first 32 bytes.
    const std::string fieldsCut = fieldsFull.substr(0, 11 + 32 * 3) + " ...";

    // Only the shortened lines are checked here. The status is checked with --full, where both
    // files must dump cleanly.
    Outcome r = run("dump t.aof t.abs");
    expectLinesInOrder(r.out, {codeCut, fieldsCut});
    r = run("dump --full t.aof t.abs");
    EXPECT_EQ(r.status, 0);
    expectLinesInOrder(r.out, {codeFull, fieldsFull});
}

} // namespace
