// Runs the real marlock binary's diff command on files made with the record
// builder, as a user compares two files: its lines, and its exit status.
#include "CliSupport.h"

namespace {

using namespace clitest;

// An AOMF file of one module "m" around `records`. Offsets: 0xC4 at 0,
// 0xC0 at 12, the first of `records` at 18.
Bytes aomfModule(const Bytes& records) {
    return cat({aomf::fileStart(), aomf::moduleStart("m"), records, aomf::moduleEnd()});
}

// An OMF XA file for t.abs of one module "m" around `records`. Offsets:
// header at 0, banner at 12, module start at 80, the first of `records` at 89.
Bytes omfModule(const Bytes& records) {
    return cat({kHeaderT, support::banner(), kModuleStartM, records, kModuleEndM, kEndT});
}

Bytes omfCode(std::uint32_t address, const Bytes& code) {
    return omf::record(0x06, cat({{0x06}, aomf::wordLE(0x1234), aomf::dwordBE(address), code}));
}

Bytes omfSymbols(std::uint32_t address, const std::string& name) {
    return omf::record(0x12, cat({{0x00, 0x09, 0x00, 0x00, 0x20}, aomf::dwordBE(address),
                                  aomf::wordLE(0x0003), aomf::name(name)}));
}

TEST_F(MarlockTool, DiffOfEqualFilesSaysNothing) {
    const struct {
        const char* label;
        Bytes bytes;
    } cases[] = {
        {"AOMF", aomfModule(cat({aomf::code(0x1234, 0x10, {0xAA}), aomf::memberList({})}))},
        {"OMF XA", expectedT()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        put("a", c.bytes);
        put("b", c.bytes);
        const Outcome r = run("diff a b");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

// One field changed in a record of each kind: the one line that names it.
TEST_F(MarlockTool, DiffNamesTheFieldThatDiffersInEachRecordKind) {
    const struct {
        const char* label;
        Bytes a, b;
        const char* line;
    } cases[] = {
        // AOMF
        {"module name", cat({aomf::fileStart(), aomf::moduleStart("m"), aomf::moduleEnd()}),
         cat({aomf::fileStart(), aomf::moduleStart("n"), aomf::moduleEnd()}),
         "offset 12 / 12  type 0xC0 (module start)  module: \"m\" / \"n\""},
        {"module attribute", aomfModule(aomf::moduleAttribute('0')),
         aomfModule(aomf::moduleAttribute('1')),
         "offset 18 / 18  type 0xC8 (module attribute)  first_content_byte: 0x30 / 0x31"},
        {"scope name", aomfModule(aomf::scopeOpen("main")), aomfModule(aomf::scopeOpen("mian")),
         "offset 18 / 18  type 0x70 (scope open)  scope: \"main\" / \"mian\""},
        {"code address", aomfModule(aomf::code(0x1234, 0x10, {0xAA, 0xBB})),
         aomfModule(aomf::code(0x1234, 0x11, {0xAA, 0xBB})),
         "offset 18 / 18  type 0x66 (code)  address: 0x00000010 / 0x00000011"},
        {"code first word", aomfModule(aomf::code(0x1234, 0x10, {0xAA})),
         aomfModule(aomf::code(0x1235, 0x10, {0xAA})),
         "offset 18 / 18  type 0x66 (code)  first_word: 0x1234 / 0x1235"},
        {"code bytes", aomfModule(aomf::code(0x1234, 0x10, {0xAA, 0xBB, 0xCC, 0xDD})),
         aomfModule(aomf::code(0x1234, 0x10, {0xAA, 0xBC, 0xCC, 0xDE})),
         "offset 18 / 18  type 0x66 (code)  code: 2 of 4 bytes differ, the first at address "
         "0x00000011"},
        {"code bytes added", aomfModule(aomf::code(0x1234, 0x10, {0xAA})),
         aomfModule(aomf::code(0x1234, 0x10, {0xAA, 0xBB})),
         "offset 18 / 18  type 0x66 (code)  code: 1 of 2 bytes differs, the first at address "
         "0x00000011 (1 / 2 bytes)"},
        {"named symbol", aomfModule(aomf::symbols(0x00, aomf::namedSymbol(0x0E, 0x10, 3, "main"))),
         aomfModule(aomf::symbols(0x00, aomf::namedSymbol(0x0E, 0x20, 3, "main"))),
         "offset 18 / 18  type 0x72 (symbols)  symbols[0].address: 0x00000010 / 0x00000020"},
        {"symbol entries", aomfModule(aomf::symbols(0x01, aomf::namedSymbol(0x0E, 0x10, 3, "a"))),
         aomfModule(aomf::symbols(0x01, cat({aomf::namedSymbol(0x0E, 0x10, 3, "a"),
                                             aomf::namedSymbol(0x0E, 0x12, 3, "b")}))),
         "offset 18 / 18  type 0x72 (symbols)  symbols: 1 / 2 entries"},
        {"line number", aomfModule(aomf::symbols(0x03, aomf::numberedBody(aomf::numberedSymbol(5, 0x10)))),
         aomfModule(aomf::symbols(0x03, aomf::numberedBody(aomf::numberedSymbol(6, 0x10)))),
         "offset 18 / 18  type 0x72 (symbols)  lines[0].number: 5 / 6"},
        {"member", aomfModule(aomf::memberList({aomf::member(2, 1, "a")})),
         aomfModule(aomf::memberList({aomf::member(2, 1, "b")})),
         "offset 18 / 18  type 0x76 (type definition)  members[0].name: \"a\" / \"b\""},
        {"space typed", aomfModule(aomf::spaceTyped(4, 2, 1)), aomfModule(aomf::spaceTyped(4, 2, 2)),
         "offset 18 / 18  type 0x76 (type definition)  size: 0x01 / 0x02"},
        {"value chain", aomfModule(aomf::valueChain(7, {1, 2})), aomfModule(aomf::valueChain(7, {1, 3})),
         "offset 18 / 18  type 0x76 (type definition)  values[1].value: 0x00000002 / 0x00000003"},
        {"type with members", aomfModule(aomf::typeWithMembers(4, 10)),
         aomfModule(aomf::typeWithMembers(4, 11)),
         "offset 18 / 18  type 0x76 (type definition)  list_code: 10 / 11"},
        {"named with members", aomfModule(aomf::namedWithMembers(7, "e")),
         aomfModule(aomf::namedWithMembers(7, "f")),
         "offset 18 / 18  type 0x76 (type definition)  name: \"e\" / \"f\""},
        {"type with parameters", aomfModule(aomf::typeWithParameters(5, 1, 2)),
         aomfModule(aomf::typeWithParameters(5, 1, 3)),
         "offset 18 / 18  type 0x76 (type definition)  parameters: 01 02 / 01 03"},
        {"type definition kind", aomfModule(aomf::spaceTyped(4, 2, 1)),
         aomfModule(aomf::typeWithMembers(4, 2)),
         "offset 18 / 18  type 0x76 (type definition)  kind: 0x21 / 0x23"},
        {"passed over", aomfModule(aomf::record(0x42, {1, 2})), aomfModule(aomf::record(0x42, {1, 3})),
         "offset 18 / 18  type 0x42 (passed over)  content: 01 02 / 01 03"},
        // OMF XA
        {"OMF scope attribute", cat({kHeaderT, support::banner(), omf::scope(0, "m", 1), kEndT}),
         cat({kHeaderT, support::banner(), omf::scope(0, "m", 2), kEndT}),
         "offset 80 / 80  type 0x0A (scope)  attribute: 1 / 2"},
        {"OMF code address", omfModule(omfCode(0x10, {0xAA})), omfModule(omfCode(0x11, {0xAA})),
         "offset 89 / 89  type 0x06 (code)  address: 0x00000010 / 0x00000011"},
        {"OMF code bytes", omfModule(omfCode(0x10, {0xAA, 0xBB})), omfModule(omfCode(0x10, {0xAA, 0xBA})),
         "offset 89 / 89  type 0x06 (code)  code: 1 of 2 bytes differs, the first at address "
         "0x00000011"},
        {"OMF symbol name", omfModule(omfSymbols(0x10, "_main")), omfModule(omfSymbols(0x10, "_mian")),
         "offset 89 / 89  type 0x12 (symbols)  symbols[0].name: \"_main\" / \"_mian\""},
        {"OMF type index", omfModule(omf::typeDefinition(0x21, {0x01, 0x00})),
         omfModule(omf::typeDefinition(0x22, {0x01, 0x00})),
         "offset 89 / 89  type 0x20 (type definition)  own_index: 0x0021 / 0x0022"},
        {"OMF type fields", omfModule(omf::typeDefinition(0x21, {0x01, 0x00})),
         omfModule(omf::typeDefinition(0x21, {0x01, 0x01})),
         "offset 89 / 89  type 0x20 (type definition)  fields: 01 00 / 01 01"},
        {"OMF checksum alone", omfModule(kCode), omfModule(withByte(kCode, kCode.size() - 1, 0x00)),
         "offset 89 / 89  type 0x06 (code)  checksum: 0x2A / 0x00 (wrong in b: expected 0x2A)"},
        // A difference past what a line shows is named by where it is.
        {"OMF long type fields", omfModule(omf::typeDefinition(0x21, Bytes(30, 0x01))),
         omfModule(omf::typeDefinition(0x21, withByte(Bytes(30, 0x01), 21, 0x02))),
         "offset 89 / 89  type 0x20 (type definition)  fields: 1 of 30 bytes differs, the first "
         "at byte 21 (0x01 / 0x02)"},
        // A backslash is doubled, so that it cannot pass for an escape.
        {"OMF scope names escaped", cat({kHeaderT, support::banner(), omf::scope(0, "\n"), kEndT}),
         cat({kHeaderT, support::banner(), omf::scope(0, "\\x0A"), kEndT}),
         "offset 80 / 80  type 0x0A (scope)  name: \"\\x0A\" / \"\\\\x0A\""},
        // A record cut short by the end of the file: its length field is all
        // there is to tell the two apart.
        {"length of a last record cut short", cat({expectedT(), Bytes{0x06, 0x05, 0x00}}),
         cat({expectedT(), Bytes{0x06, 0x09, 0x00}}),
         "offset 121 / 121  type 0x06 (code)  length: 5 / 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        put("a", c.a);
        put("b", c.b);
        const Outcome r = run("diff a b");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, std::string(c.line) + "\n");
        EXPECT_EQ(r.err, "");
    }
}

// A record that one file has and the other lacks is named as such, and the
// records after it line up again.
TEST_F(MarlockTool, DiffLinesUpAgainAfterAnInsertedOrRemovedRecord) {
    // Offsets: code records at 18, 32, 46; the extra one at 32.
    const Bytes first = aomf::code(0x1234, 0x10, {0xAA, 0xBB});
    const Bytes second = aomf::code(0x1234, 0x20, {0xAA, 0xBB});
    const Bytes third = aomf::code(0x1234, 0x30, {0xAA, 0xBB});
    const Bytes extra = aomf::code(0x1234, 0x18, {0xCC, 0xDD});
    put("three.aof", aomfModule(cat({first, second, third})));
    put("four.aof", aomfModule(cat({first, extra, second, third})));

    Outcome r = run("diff three.aof four.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset - / 32  type 0x66 (code)  only in four.aof\n");

    r = run("diff four.aof three.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 32 / -  type 0x66 (code)  only in four.aof\n");

    // Removed at the end, and a record changed after an inserted one.
    put("two.aof", aomfModule(cat({first, second})));
    put("changed.aof", aomfModule(cat({first, extra, aomf::code(0x1234, 0x21, {0xAA, 0xBB}), third})));
    r = run("diff three.aof two.aof");
    EXPECT_EQ(r.out, "offset 46 / -  type 0x66 (code)  only in three.aof\n");
    r = run("diff three.aof changed.aof");
    EXPECT_EQ(r.out, "offset - / 32  type 0x66 (code)  only in changed.aof\n"
                     "offset 32 / 46  type 0x66 (code)  address: 0x00000020 / 0x00000021\n");
}

TEST_F(MarlockTool, DiffLeavesOutThePathsWhenAsked) {
    put("t.abs", expectedT());
    put("u.abs", omfModule(kCode));
    put("long.abs", cat({omf::fileHeader("C:\\out\\t.abs"), support::banner(), kModuleStartM,
                         kCode, kModuleEndM, omf::fileEnd("C:\\out\\t.abs")}));
    Outcome r = run("diff t.abs long.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 0 / 0  type 0xFF (file header)  path: \"t.abs\" / \"C:\\\\out\\\\t.abs\"\n"
                     "offset 111 / 118  type 0x04 (file end)  path: \"t.abs\" / \"C:\\\\out\\\\t.abs\"\n");
    r = run("diff --ignore-path t.abs long.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Only the path is left out: the rest of the file still counts.
    put("other.abs", cat({omf::fileHeader("C:\\out\\t.abs"), support::banner(), kModuleStartM,
                          kModuleEndM, omf::fileEnd("C:\\out\\t.abs")}));
    r = run("diff --ignore-path t.abs other.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 89 / -  type 0x06 (code)  only in t.abs\n");
    // A wrong checksum in a header or end record still counts.
    put("wrong.abs", cat({withByte(kHeaderT, kHeaderT.size() - 1, 0xE6), support::banner(),
                          kModuleStartM, kCode, kModuleEndM, kEndT}));
    r = run("diff --ignore-path t.abs wrong.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 0 / 0  type 0xFF (file header)  checksum: 0xE7 / 0xE6 (wrong in "
                     "wrong.abs: expected 0xE7)\n");
}

// A byte of a record changed without its checksum mended: the checksum now
// wrong is named, with what it should be, beside what changed; with the
// path left out, a path that differs is left out, a wrong checksum never.
TEST_F(MarlockTool, DiffNamesAChecksumThatIsWrongInEitherFile) {
    put("t.abs", expectedT());
    put("path.abs", cat({withByte(kHeaderT, 6, 'B'), support::banner(), kModuleStartM, kCode,
                         kModuleEndM, kEndT}));
    put("code.abs", omfModule(withByte(kCode, 10, 0xAC)));
    Outcome r = run("diff --ignore-path t.abs path.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 0 / 0  type 0xFF (file header)  checksum: 0xE7 / 0xE7 (wrong in "
                     "path.abs: expected 0xB5)\n");
    r = run("diff t.abs code.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 89 / 89  type 0x06 (code)  code: 1 of 2 bytes differs, the first at "
                     "address 0x00012345\n"
                     "offset 89 / 89  type 0x06 (code)  checksum: 0x2A / 0x2A (wrong in code.abs: "
                     "expected 0x2C)\n");

    // Wrong in both files, with the same byte: still named, for each file.
    put("pathL.abs", cat({withByte(kHeaderT, 6, 'L'), support::banner(), kModuleStartM, kCode,
                          kModuleEndM, kEndT}));
    r = run("diff --ignore-path path.abs pathL.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 0 / 0  type 0xFF (file header)  checksum: 0xE7 / 0xE7 (wrong in "
                     "path.abs: expected 0xB5; wrong in pathL.abs: expected 0xBF)\n");
    put("code2.abs", omfModule(withByte(kCode, 10, 0xAD)));
    r = run("diff code.abs code2.abs");
    EXPECT_EQ(r.out, "offset 89 / 89  type 0x06 (code)  code: 1 of 2 bytes differs, the first at "
                     "address 0x00012345\n"
                     "offset 89 / 89  type 0x06 (code)  checksum: 0x2A / 0x2A (wrong in code.abs: "
                     "expected 0x2C; wrong in code2.abs: expected 0x2D)\n");
    // A file never compares the same when one of its checksums is wrong.
    r = run("diff code.abs code.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 89 / 89  type 0x06 (code)  checksum: 0x2A / 0x2A (wrong in code.abs: "
                     "expected 0x2C; wrong in code.abs: expected 0x2C)\n");

    // In a record that only one file has: 0x00 where the sum of the
    // record's other bytes, 0x2A, belongs.
    put("extra.abs", omfModule(cat({kCode, withByte(kCode, 12, 0x00)})));
    r = run("diff t.abs extra.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset - / 102  type 0x06 (code)  only in extra.abs (its checksum 0x00 is "
                     "wrong: expected 0x2A)\n");

    // In a record that does not decode: a code record of two bytes,
    // 06 34, whose checksum should be 06 + 03 + 00 + 06 + 34 = 0x43.
    put("short.abs", omfModule({0x06, 0x03, 0x00, 0x06, 0x34, 0x00}));
    r = run("diff t.abs short.abs");
    EXPECT_EQ(r.status, 1);
    const std::string checksumLine = "offset 89 / 89  type 0x06 (code)  checksum: 0x2A / 0x00 "
                                     "(wrong in short.abs: expected 0x43)\n";
    ASSERT_GE(r.out.size(), checksumLine.size());
    EXPECT_EQ(r.out.substr(r.out.size() - checksumLine.size()), checksumLine);
    EXPECT_NE(r.out.find("content: decoded / cannot decode"), std::string::npos) << r.out;
}

// Two empty files are the same, as cmp says; an empty file and another
// differ.
TEST_F(MarlockTool, DiffOfEmptyFiles) {
    put("e1", {});
    put("e2", {});
    put("t.abs", expectedT());
    Outcome r = run("diff e1 e2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    r = run("diff e1 t.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "e1 is empty, t.abs is not\n");
    r = run("diff -q t.abs e2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(MarlockTool, DiffShowsAtMostTheLimitAndCountsTheRest) {
    put("a.aof", aomfModule(cat({aomf::code(1, 0x10, {0xAA}), aomf::code(1, 0x20, {0xAA}),
                                 aomf::code(1, 0x30, {0xAA})})));
    put("b.aof", aomfModule(cat({aomf::code(2, 0x10, {0xAA}), aomf::code(2, 0x20, {0xAA}),
                                 aomf::code(2, 0x30, {0xAA})})));
    Outcome r = run("diff --limit 1 a.aof b.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "offset 18 / 18  type 0x66 (code)  first_word: 0x0001 / 0x0002\n"
                     "2 more differences not shown (--limit 1)\n");
    r = run("diff --limit 0 a.aof b.aof");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

TEST_F(MarlockTool, DiffExitStatusTellsSameDifferentOrTrouble) {
    put("t.abs", expectedT());
    put("u.abs", omfModule(withByte(kCode, 4, 0x35)));
    put("t.aof", goodInput());
    put("mz", kNotAomf);
    const struct {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
        {"diff -q t.abs t.abs", 0, ""},
        {"diff -q t.abs u.abs", 1, ""},
        {"-q diff t.abs u.abs", 1, ""},
        {"diff t.abs - ", 0, ""}, // standard input is t.abs
        {"diff t.abs missing", 2, "marlock: missing: cannot open: No such file or directory\n"},
        {"diff t.abs mz", 2, "marlock: mz: neither an AOMF nor an OMF XA file (first byte 0x4D)\n"},
        {"diff t.abs t.aof", 2,
         "marlock: t.aof: an AOMF file, while t.abs is an OMF XA file: diff compares files of "
         "one format\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args, dir_.file("t.abs"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // Usage errors: a wrong number of files, standard input twice, a limit
    // that is no count.
    const struct {
        const char* args;
        const char* says;
    } usage[] = {
        {"diff t.abs", "diff: name two files"},
        {"diff t.abs t.abs t.abs", "diff: name two files"},
        {"diff - -", "diff: standard input can be only one of the files"},
        {"diff --limit -1 t.abs u.abs", "--limit"},
        {"diff --limit x t.abs u.abs", "--limit"},
    };
    for (const auto& c : usage) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args, dir_.file("t.abs"));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

} // namespace
