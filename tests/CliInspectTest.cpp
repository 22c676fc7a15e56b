// Runs the real marlock binary's inspecting commands, dump and check, as a
// user runs them: on files made in a temporary directory, with that
// directory as the working directory, and looks at the exit status,
// standard output and standard error.
#include "CliSupport.h"

namespace {

using namespace clitest;

// ------------------------------------------------------------------- dump

TEST_F(MarlockTool, DumpDecodesAnAomfFile) {
    put("t.aof", cat({aomf::fileStart(),                                   // offset 0
                      aomf::moduleStart("blink"),                          // 12
                      aomf::moduleAttribute('0'),                          // 22
                      aomf::scopeOpen("main"),                             // 28
                      aomf::code(0x1234, 0x00012345, {0xAA, 0xBB}),        // 47
                      aomf::symbols(0x00, aomf::namedSymbol(0x0E, 0x10, 0x03, "main")), // 61
                      aomf::spaceTyped(0x04, 0x02, 0x01),                  // 81
                      aomf::memberList({aomf::member(0x02, 0x01, "a")}),   // 92
                      aomf::namedWithMembers(0x07, "e"),                   // 109
                      aomf::scopeClose(),                                  // 122
                      aomf::moduleEnd()}));                                // 128
    const Outcome r = run("dump t.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expectLinesInOrder(
        r.out,
        {
            "t.aof: AOMF",
            "offset 0  type 0xC4 (file start)  length 9",
            "    content: 05 62 6C 69 6E 6B 00 00",
            "offset 12  type 0xC0 (module start)  length 7",
            "    module \"blink\"",
            "offset 22  type 0xC8 (module attribute)  length 3",
            "    first content byte 0x30: attribute 1",
            "offset 28  type 0x70 (scope open)  length 16",
            "    scope \"main\"",
            "offset 47  type 0x66 (code)  length 11",
            "    first word 0x1234  address 0x00012345",
            "    2 code bytes: AA BB",
            "offset 61  type 0x72 (symbols)  length 17",
            "    space 0x0E  address 0x00000010  type 0x0003  name \"main\"",
            "offset 81  type 0x76 (type definition)  length 8",
            "    kind 0x21  space 0x04  type 0x0002  byte 0x01",
            "offset 92  type 0x76 (type definition)  length 14",
            "    kind 0x20 (member list): stores 1 member for the next kind 0x23 or 0x25",
            "      type 0x0002  value 0x00000001  name \"a\"",
            "offset 109  type 0x76 (type definition)  length 10",
            "    kind 0x25  value 0x00000007  name \"e\"  uses 1 stored member",
            "offset 122  type 0x71 (scope close)  length 3",
            "offset 128  type 0xC6 (module end)  length 2",
        });
}

TEST_F(MarlockTool, DumpDecodesAnOmfFileAndJudgesEachChecksum) {
    const Bytes badChecksum = withByte(kCode, kCode.size() - 1, 0x00);
    const Bytes symbols = omf::record(
        0x12, cat({{0x00, 0x09, 0x00, 0x00, 0x20}, aomf::dwordBE(0x10), aomf::wordLE(0x0003),
                   aomf::name("_main")}));
    put("t.abs", cat({kHeaderT, support::banner(), kModuleStartM, badChecksum, // 0, 12, 80, 89
                      symbols, omf::typeDefinition(0xFFFF, {0x01, 0x00}),      // 102, 123
                      kModuleEndM, kEndT}));                                    // 133, 142
    // The wrong checksum fails the file, unless the records are taken as
    // they are; the dump is the same either way.
    const Outcome refused = run("dump t.abs");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "marlock: t.abs: offset 89: checksum 0x00 is wrong, expected 0x2A\n"
                           "marlock: t.abs: records with a wrong checksum fail the file "
                           "(--ignore-checksums takes them as they are)\n");
    const Outcome r = run("dump --ignore-checksums t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "marlock: t.abs: warning: offset 89: checksum 0x00 is wrong, expected 0x2A\n");
    EXPECT_EQ(refused.out, r.out);
    expectLinesInOrder(
        r.out,
        {
            "t.abs: OMF XA",
            "offset 0  type 0xFF (file header)  length 9  checksum 0xE7 ok",
            "    path \"t.abs\"",
            "offset 12  type 0x37 (banner)  length 65  checksum 0x5A ok",
            "    banner \"From Raisonance AOMF format to Brelvorth OMF Ostrelle v.2.3\"",
            "offset 80  type 0x0A (scope)  length 6  checksum 0x81 ok",
            "    kind 0 (module start)  attribute 1  name \"m\"",
            "offset 89  type 0x06 (code)  length 10  checksum 0x00 wrong (expected 0x2A)",
            "    first word 0x1234  address 0x00012345",
            "    2 code bytes: AA BB",
            "offset 102  type 0x12 (symbols)  length 18  checksum 0x69 ok",
            "    kind 0x00  layout 0x09",
            "    space 0x20  address 0x00000010  type index 0x0003  name \"_main\"",
            "offset 123  type 0x20 (type definition)  length 7  checksum 0x31 ok",
            "    inner length 5  opening 0x06  own index 0xFFFF",
            "    fields: 01 00",
            "offset 133  type 0x0A (scope)  length 6  checksum 0x84 ok",
            "    kind 3 (module end)  attribute 1  name \"m\"",
            "offset 142  type 0x04 (file end)  length 7  checksum 0xE8 ok",
            "    path \"t.abs\"",
        });
}

// Content that cannot be decoded is shown raw with the reason, and the dump
// goes on with the next record where the framing allows.
// What cannot be decoded is dumped raw, with the reason, and the dump goes
// on; the file fails, with the first such record named, as check fails it.
TEST_F(MarlockTool, DumpShowsWhatItCannotDecodeAndGoesOn) {
    const struct {
        const char* label;
        Bytes bytes;
        const char* reason;
        const char* next; // a line that must follow
        const char* err;
    } cases[] = {
        {"symbol kind 0x02",
         cat({aomf::fileStart(), aomf::symbols(0x02, {0x01}), aomf::moduleStart("m")}),
         "    cannot decode: symbol kind 0x02 is not converted", "    module \"m\"",
         "offset 12: record 0x72 (symbols) does not decode: symbol kind 0x02 is not converted"},
        {"code record of one byte",
         cat({aomf::fileStart(), aomf::record(0x66, {0x34}), aomf::moduleStart("m")}),
         "    cannot decode: the record ends inside the first word", "    module \"m\"",
         "offset 12: record 0x66 (code) does not decode: the record ends inside the first word"},
        {"OMF name longer than its record",
         cat({kHeaderT, omf::record(0x0A, {0x02, 0x00, 0x01, 0x05, 'm'}), kEndT}),
         "    cannot decode: the record ends inside the name",
         "offset 21  type 0x04 (file end)  length 7  checksum 0xE8 ok",
         "offset 12: record 0x0A (scope) does not decode: the record ends inside the name"},
        {"file ends inside a record", cat({aomf::fileStart(), Bytes{0xC0, 0x02, 0x00, 0x01}}),
         "    cannot decode: the file ends inside the record", "    raw: 01",
         "offset 12: record 0xC0 (module start) does not decode: the file ends inside the "
         "record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        put("x", c.bytes);
        const Outcome r = run("dump x");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "marlock: x: " + std::string(c.err) + "\n");
        expectLinesInOrder(r.out, {c.reason, c.next});
    }
    // Random bytes after a valid header: each record that does not decode
    // is dumped, the first named, the rest counted.
    put("junk", cat({kHeaderT, Bytes{0x06, 0x01, 0x00, 0x99, 0x06, 0x02, 0x00, 0x99, 0x99}}));
    const Outcome r = run("dump junk");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: junk: offset 12: record 0x06 (code) does not decode: the record "
                     "ends inside the opening byte\n"
                     "marlock: junk: 2 records do not decode\n");
}

// Several files: each dumped after a line with its name and format, an
// empty line between them; a bad one is reported and the others still
// dumped.
TEST_F(MarlockTool, DumpGoesOnPastABadFileAndSeparatesTheFiles) {
    put("h.abs", cat({kHeaderT, kEndT}));
    put("mz", kNotAomf);
    put("s.aof", aomf::fileStart());
    const Outcome r = run("dump h.abs mz s.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "h.abs: OMF XA\n"
                     "offset 0  type 0xFF (file header)  length 9  checksum 0xE7 ok\n"
                     "    path \"t.abs\"\n"
                     "offset 12  type 0x04 (file end)  length 7  checksum 0xE8 ok\n"
                     "    path \"t.abs\"\n"
                     "\n"
                     "s.aof: AOMF\n"
                     "offset 0  type 0xC4 (file start)  length 9\n"
                     "    content: 05 62 6C 69 6E 6B 00 00\n");
    EXPECT_EQ(r.err, "marlock: mz: neither an AOMF nor an OMF XA file (first byte 0x4D)\n");
}

TEST_F(MarlockTool, DumpAndCheckRefuseFilesTheyCannotRead) {
    put("mz", kNotAomf);
    put("t.aof", goodInput());
    put("empty", {});
    makeDirectory("dir");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"dump missing", "marlock: missing: cannot open: No such file or directory\n"},
        {"check missing", "marlock: missing: cannot open: No such file or directory\n"},
        {"dump dir", "marlock: dir: cannot open: Is a directory\n"},
        {"check dir", "marlock: dir: cannot open: Is a directory\n"},
        {"dump mz", "marlock: mz: neither an AOMF nor an OMF XA file (first byte 0x4D)\n"},
        // A file of another kind fails as a whole, in one line.
        {"check mz", "marlock: mz: not an OMF XA file (first byte 0x4D)\n"},
        {"check t.aof", "marlock: t.aof: not an OMF XA file (first byte 0xC4: an AOMF file)\n"},
        {"dump empty", "marlock: empty: the file is empty\n"},
        {"check empty", "marlock: empty: the file is empty\n"},
        // Standard input is empty here.
        {"dump -", "marlock: standard input: the file is empty\n"},
        {"check -", "marlock: standard input: the file is empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// ------------------------------------------------------- standard input

// A code record whose code bytes are 1A 0D 0A: read in text mode on
// Windows, the input would end at 0x1A or lose the 0x0D. Offsets: header 0,
// banner 12, module start 80, code 89, module end 103, end record 112.
Bytes fileWithTextModeBytes() {
    const Bytes code =
        omf::record(0x06, {0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45, 0x1A, 0x0D, 0x0A});
    return cat({kHeaderT, support::banner(), kModuleStartM, code, kModuleEndM, kEndT});
}

TEST_F(MarlockTool, DumpReadsStandardInputAsBytes) {
    put("t.abs", fileWithTextModeBytes());
    const Outcome r = run("dump -", dir_.file("t.abs"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expectLinesInOrder(r.out, {
                                  "standard input: OMF XA",
                                  "offset 89  type 0x06 (code)  length 11  checksum 0xF7 ok",
                                  "    first word 0x1234  address 0x00012345",
                                  "    3 code bytes: 1A 0D 0A",
                                  "offset 103  type 0x0A (scope)  length 6  checksum 0x84 ok",
                                  "offset 112  type 0x04 (file end)  length 7  checksum 0xE8 ok",
                              });
}

TEST_F(MarlockTool, CheckReadsStandardInputAsBytes) {
    put("good.abs", fileWithTextModeBytes());
    put("bad.abs", withByte(fileWithTextModeBytes(), 102, 0x00));
    Outcome r = run("check -", dir_.file("good.abs"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    r = run("check -", dir_.file("bad.abs"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: standard input: offset 89: checksum 0x00 is wrong, expected 0xF7\n");
}

// The offsets of the records a text dump shows.
std::vector<std::uint64_t> offsetsShown(const std::string& dump) {
    std::vector<std::uint64_t> offsets;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("offset ", 0) == 0)
            offsets.push_back(std::stoull(line.substr(7)));
    return offsets;
}

// --type and --offset choose the records shown. The converter's output:
// header 0, banner 12, module start 80, code 89, module end 102, end 111;
// 121 bytes.
TEST_F(MarlockTool, DumpShowsTheRecordsOfTheTypesAndOffsetsAsked) {
    put("t.abs", expectedT());
    const struct {
        const char* args;
        std::vector<std::uint64_t> offsets;
    } cases[] = {
        {"--type code", {89}},
        {"--type 0x0A --type 6", {80, 89, 102}},
        {"--type scope", {80, 102}},
        {"--type \"file end\" --type 0xFF", {0, 111}},
        {"--type unknown", {}},
        {"--type 0xC4", {}}, // an AOMF type
        {"--offset 89", {89}},
        {"--offset 101", {89}},
        {"--offset 0x59", {89}},
        {"--offset 88:90", {80, 89}},
        {"--offset 89:102", {89}}, // the end is not included
        {"--offset 100:", {89, 102, 111}},
        {"--offset 80:200 --type code", {89}},
        {"--offset 0 --offset 120", {111}}, // the last one given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(std::string("dump ") + c.args + " t.abs");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(offsetsShown(r.out), c.offsets);
    }
    // Past the end of the file: nothing to show, and said.
    for (const char* args : {"dump --offset 121 t.abs", "dump --offset 121:200 t.abs"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "t.abs: OMF XA\n");
        EXPECT_EQ(r.err, "marlock: t.abs: offset 121 is past the end of the file (121 bytes)\n");
    }
    for (const char* args : {"dump --offset 5:5 t.abs", "dump --offset 9:1 t.abs",
                             "dump --offset a t.abs", "dump --offset :9 t.abs",
                             "dump --type codes t.abs", "dump --type 0x100 t.abs",
                             "dump --type \"\" t.abs"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'marlock dump --help'"), std::string::npos) << r.err;
    }
}

// A record that does not decode fails the dump that shows it, not one that
// leaves it out. The code record at 89 is cut after its opening byte.
TEST_F(MarlockTool, DumpFailsOnlyForARecordItShows) {
    put("t.abs", cat({kHeaderT, support::banner(), kModuleStartM, omf::record(0x06, {0x06}),
                      kModuleEndM, kEndT}));
    Outcome r = run("dump --type scope t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = run("dump --type code t.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.abs: offset 89: record 0x06 (code) does not decode: the record "
                     "ends inside the first word\n");
}

// ------------------------------------------------------------------ check

TEST_F(MarlockTool, CheckAcceptsValidFilesSilently) {
    const Bytes type = omf::typeDefinition(0xFFFF, {0x01, 0x00});
    const struct {
        const char* label;
        Bytes bytes;
    } cases[] = {
        {"the converter's output", expectedT()},
        // Each module numbers its own types, so index 0xFFFF comes twice.
        {"two modules with scopes",
         cat({kHeaderT, support::banner(), kModuleStartM, type, omf::scope(1, "f"),
              omf::scope(1, "g"), omf::scope(4, "g"), omf::scope(4, "f"), kModuleEndM,
              kModuleStartM, type, kModuleEndM, kEndT})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        put("t.abs", c.bytes);
        const Outcome r = run("check t.abs");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    // -v says so, with the number of records.
    put("t.abs", expectedT());
    const Outcome verbose = run("check -v t.abs");
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err, "marlock: t.abs: valid, 6 records\n");
}

// The converter carries over a scope that its input opens twice and closes
// once; check accepts the output with a warning. Output offsets: module
// start 80, the two opens 89 and 98, the close 107, the module end 116.
TEST_F(MarlockTool, CheckAcceptsAConvertedScopeLeftOpenWithAWarning) {
    put("t.aof", cat({aomf::fileStart(), aomf::moduleStart("m"), aomf::scopeOpen("f"),
                      aomf::scopeOpen("f"), aomf::scopeClose(), aomf::moduleEnd()}));
    ASSERT_EQ(run("convert t.aof").status, 0);
    const std::string warning = "offset 116: the module ends with 1 scope(s) still open\n";

    Outcome r = run("check t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "marlock: t.abs: warning: " + warning);

    r = run("check --strict t.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.abs: " + warning);
}

// An OMF XA file and the lines check prints for it, "offset N: ...".
struct CheckedFile {
    std::string label;
    Bytes bytes;
    std::vector<std::string> lines;
};

void PrintTo(const CheckedFile& file, std::ostream* os) { *os << file.label; }

std::string linesOf(const std::string& prefix, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += prefix + line + "\n";
    return text;
}

// Offsets: header 0, banner 12, module start 80, the next record 89, the one
// after it 98.
Bytes head() { return cat({kHeaderT, support::banner(), kModuleStartM}); }

// Files that are unreadable or inconsistent as files: one line per problem.
std::vector<CheckedFile> faultyFiles() {
    const Bytes code = {0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45}; // up to the code bytes
    return {
        {"WrongChecksum", cat({head(), withByte(kModuleEndM, 8, 0x00), kEndT}),
         {"offset 89: checksum 0x00 is wrong, expected 0x84"}},
        {"TwoWrongChecksums",
         cat({withByte(kHeaderT, 11, 0x00), support::banner(), kModuleStartM, kModuleEndM,
              withByte(kEndT, 9, 0x00)}),
         {"offset 0: checksum 0x00 is wrong, expected 0xE7",
          "offset 98: checksum 0x00 is wrong, expected 0xE8"}},
        {"LengthZero", cat({head(), Bytes{0x0A, 0x00, 0x00}, kModuleEndM, kEndT}),
         {"offset 89: length 0 leaves no room for the checksum"}},
        {"LengthLeavesAByteOver",
         cat({head(), omf::record(0x0A, {0x02, 0x03, 0x01, 0x01, 'm', 0x00}), kEndT}),
         {"offset 89: the length field leaves 1 byte(s) after the record's fields"}},
        {"LengthTooShort", cat({head(), kModuleEndM, omf::record(0x04, {0x05, 't', '.'})}),
         {"offset 98: the length field is too short: the record ends inside the path"}},
        // The end record's length says 8 where 7 bytes follow.
        {"FileEndsInsideARecord", cat({head(), kModuleEndM, withByte(kEndT, 1, 0x08)}),
         {"offset 98: the file ends inside a record of type 0x04"}},
        {"MissingEndRecord", cat({head(), kModuleEndM}),
         {"offset 98: the file does not end with an end record 0x04"}},
        // After the end record at 98 (10 bytes): a module of two records,
        // one line for both; the file is 126 bytes long.
        {"RecordsAfterTheEnd", cat({head(), kModuleEndM, kEndT, kModuleStartM, kModuleEndM}),
         {"offset 108: record 0x0A after the end record",
          "offset 126: the file does not end with an end record 0x04"}},
        {"BannerMissing", cat({kHeaderT, kModuleStartM, kModuleEndM, kEndT}),
         {"offset 12: the header record is not followed by the banner record 0x37"}},
        {"SecondHeader", cat({head(), kHeaderT, kModuleEndM, kEndT}),
         {"offset 89: a second header record"}},
        {"SecondBanner", cat({head(), support::banner(), kModuleEndM, kEndT}),
         {"offset 89: a banner record out of place"}},
        {"PathsDiffer", cat({head(), kModuleEndM, omf::fileEnd("u.abs")}),
         {"offset 98: the end record's path \"u.abs\" differs from the header's \"t.abs\""}},
        // Three bytes follow the inner length byte, which says 4.
        {"BadInnerLength",
         cat({head(), omf::record(0x20, {0x04, 0x06, 0xFF, 0xFF}), kModuleEndM, kEndT}),
         {"offset 89: inner length 4 should be 3"}},
        {"TypeDefinitionWithoutOwnIndex",
         cat({head(), omf::record(0x20, {0x01, 0x06}), kModuleEndM, kEndT}),
         {"offset 89: the length field is too short: the record ends inside the own type index"}},
        {"UnknownRecordType", cat({head(), omf::record(0x55, {0x01}), kModuleEndM, kEndT}),
         {"offset 89: unknown record type 0x55"}},
        {"UnknownScopeKind", cat({head(), omf::scope(6, "f"), kModuleEndM, kEndT}),
         {"offset 89: unknown scope kind 6"}},
        {"CodeWithoutCodeBytes", cat({head(), omf::record(0x06, code), kModuleEndM, kEndT}),
         {"offset 89: a code record without code bytes"}},
        // A named entry whose name would take 5 characters where 2 are left.
        {"SymbolNameRunsPastTheRecord",
         cat({head(),
              omf::record(0x12, {0x00, 0x09, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x10, 0x03,
                                 0x00, 0x05, '_', 'm'}),
              kModuleEndM, kEndT}),
         {"offset 89: the length field is too short: the record ends inside an entry's name"}},
        // A numbered entry of 9 bytes where it takes 10.
        {"NumberedSymbolCutShort",
         cat({head(), omf::record(0x12, {0x03, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01,
                                         0x00, 0x00}),
              kModuleEndM, kEndT}),
         {"offset 89: the length field is too short: the record ends inside an entry"}},
        {"UnknownSymbolLayout",
         cat({head(), omf::record(0x12, {0x00, 0x07, 0x01, 0x02}), kModuleEndM, kEndT}),
         {"offset 89: unknown symbol layout 0x07"}},
    };
}

class CheckProblem : public MarlockTool, public ::testing::WithParamInterface<CheckedFile> {};

TEST_P(CheckProblem, FailsTheFileWithOneLinePerProblem) {
    put("t.abs", GetParam().bytes);
    for (const char* args : {"check t.abs", "-q check t.abs"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, linesOf("marlock: t.abs: ", GetParam().lines));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CheckProblem, ::testing::ValuesIn(faultyFiles()),
                         [](const auto& info) { return info.param.label; });

// Files whose structure a faithful conversion of an input carries over:
// one warning line each.
std::vector<CheckedFile> filesWithWarnings() {
    const Bytes type = omf::typeDefinition(0xFFFF, {}); // 8 bytes
    return {
        {"ScopeLeftOpen", cat({head(), omf::scope(1, "f"), kModuleEndM, kEndT}),
         {"offset 98: the module ends with 1 scope(s) still open"}},
        {"ScopeClosedButNeverOpened", cat({head(), omf::scope(4, "f"), kModuleEndM, kEndT}),
         {"offset 89: a scope closes that was not opened"}},
        {"ScopesCrossed",
         cat({head(), omf::scope(1, "f"), omf::scope(4, "g"), kModuleEndM, kEndT}),
         {"offset 98: scope \"g\" closes while \"f\" is open"}},
        {"ModuleEndWithoutStart", cat({kHeaderT, support::banner(), kModuleEndM, kEndT}),
         {"offset 80: a module ends that was not started"}},
        {"ModuleStartInsideAModule", cat({head(), kModuleStartM, kModuleEndM, kEndT}),
         {"offset 89: a module starts before the previous one ended"}},
        // The end record takes the bytes 89 to 98; the file is 99 bytes long.
        {"ModuleNeverEnds", cat({head(), kEndT}),
         {"offset 99: the last module has no module end scope record"}},
        // A scope outside any module, open at 80 and never closed.
        {"ScopeNeverClosed", cat({kHeaderT, support::banner(), omf::scope(1, "f"), kEndT}),
         {"offset 99: 1 scope(s) never closed"}},
        {"TypeIndexDefinedTwice", cat({head(), type, type, kModuleEndM, kEndT}), // 89, 97
         {"offset 97: type index 0xFFFF defined twice in one module"}},
    };
}

class CheckWarning : public MarlockTool, public ::testing::WithParamInterface<CheckedFile> {
protected:
    void SetUp() override { put("t.abs", GetParam().bytes); }
};

TEST_P(CheckWarning, LeavesTheFileValid) {
    const Outcome r = run("check t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, linesOf("marlock: t.abs: warning: ", GetParam().lines));
}

TEST_P(CheckWarning, IsHiddenByQuiet) {
    const Outcome r = run("check -q t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_P(CheckWarning, FailsTheFileWhenStrict) {
    const Outcome r = run("check --strict t.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, linesOf("marlock: t.abs: ", GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(Files, CheckWarning, ::testing::ValuesIn(filesWithWarnings()),
                         [](const auto& info) { return info.param.label; });

// Several files: each bad one named with its problems, the others checked
// all the same; the exit status says that one failed.
TEST_F(MarlockTool, CheckGoesOnPastABadFile) {
    put("a.abs", expectedT());
    put("b.abs", cat({head(), withByte(kModuleEndM, 8, 0x00), kEndT}));
    put("w.abs", cat({head(), kEndT}));
    put("d.abs", cat({head(), kModuleEndM, omf::fileEnd("u.abs")}));
    const Outcome r = run("check a.abs b.abs missing w.abs d.abs a.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "marlock: b.abs: offset 89: checksum 0x00 is wrong, expected 0x84\n"
                     "marlock: missing: cannot open: No such file or directory\n"
                     "marlock: w.abs: warning: offset 99: "
                     "the last module has no module end scope record\n"
                     "marlock: d.abs: offset 98: the end record's path \"u.abs\" differs "
                     "from the header's \"t.abs\"\n");
}

// ------------------------------------------------------ standard output

#if !defined(_WIN32)
// A file whose dump is far longer than a pipe holds: 4,000 type
// definitions, 2 lines each.
Bytes longFile() {
    Bytes bytes = head();
    const Bytes type = omf::typeDefinition(0xFFFF, {0x01, 0x00});
    for (int i = 0; i < 4000; ++i)
        bytes.insert(bytes.end(), type.begin(), type.end());
    return cat({bytes, kModuleEndM, kEndT});
}

TEST_F(MarlockTool, DumpReportsAFullDisk) {
    put("t.abs", expectedT());
    put("long.abs", longFile());
    for (const char* args : {"t.abs", "long.abs", "t.abs long.abs"}) {
        SCOPED_TRACE(args);
        const int status =
            shell(dir_.path(), std::string("\"$marlock\" dump ") + args + " >/dev/full 2>err");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(readText(dir_.file("err")),
                  "marlock: standard output: No space left on device\n");
    }
}

// `marlock dump | head -1`: when the reader stops reading, the dump ends
// without a word. SIGPIPE ends it (status 128 + 13), or, where SIGPIPE is
// ignored, the write fails and the dump ends with status 1.
TEST_F(MarlockTool, CommandsEndQuietlyWhenThePipeIsClosed) {
    put("long.abs", longFile());
    Bytes code = aomf::fileStart();
    for (int i = 0; i < 4000; ++i)
        code = cat({code, aomf::code(1, 0x100u * i, Bytes(32, 0x5A))});
    put("long.aof", code);
    const struct {
        const char* label;
        const char* setUp;
        std::set<std::string> statuses;
    } cases[] = {
        // Ignored already when the tests started, SIGPIPE stays ignored.
        {"SIGPIPE as it comes", "", {"141\n", "1\n"}},
        {"SIGPIPE ignored", "trap '' PIPE; ", {"1\n"}},
    };
    for (const char* command : {"dump long.abs", "convert -o - long.aof",
                                "image -O ihex -o - long.aof", "dump --json long.abs"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(command) + ", " + c.label);
            ASSERT_EQ(shell(dir_.path(), std::string(c.setUp) + "{ \"$marlock\" " + command +
                                             " 2>err; echo $? >status; } | head -c 1 >/dev/null"),
                      0);
            EXPECT_EQ(readText(dir_.file("err")), "");
            EXPECT_EQ(c.statuses.count(readText(dir_.file("status"))), 1u)
                << readText(dir_.file("status"));
        }
    }
}

// Standard input that cannot be read, and a file that cannot be opened:
// the system's reason.
TEST_F(MarlockTool, DumpAndCheckGiveTheSystemsReasonWhenTheyCannotRead) {
    makeDirectory("dir");
    for (const char* command : {"dump", "check"}) {
        SCOPED_TRACE(command);
        const Outcome r = run(std::string(command) + " -", dir_.file("dir"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "marlock: standard input: cannot read: Is a directory\n");
    }
}

TEST_F(MarlockTool, DumpAndCheckGiveTheSystemsReasonWhenTheyCannotOpen) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may read any file";
    put("locked.abs", expectedT());
    fs::permissions(dir_.file("locked.abs"), fs::perms::none);
    for (const char* command : {"dump", "check"}) {
        SCOPED_TRACE(command);
        const Outcome r = run(std::string(command) + " locked.abs");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "marlock: locked.abs: cannot open: Permission denied\n");
    }
}
#endif

} // namespace
