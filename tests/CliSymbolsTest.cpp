// Runs the real marlock binary's symbols command as a user runs it, on the
// bundled example and on files built record by record.
#include <nlohmann/json.hpp>

#include "CliSupport.h"

namespace {

using namespace clitest;
using Json = nlohmann::json;

// The column header of the symbol table; line entries have a header of their own, chosen below.
const std::string kHeader = "ADDRESS   SPACE  TYPE    KIND  NAME                  SCOPE\n";

using Symbols = MarlockTool;

// The symbols of examples/generate_example.cpp, by address, as the AOMF file
// holds them and as the conversion translates them.
TEST_F(Symbols, ListsTheExampleInBothFormats) {
    putExample();
    Outcome r = run("symbols blink.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // With no --sort, symbols come by address across modules: DELAY's ?delay at 0x180 sits between
    // BLINK's symbols. Names are quoted, and SCOPE joins the module and scope names with /.
    EXPECT_EQ(r.out, kHeader +
                         "00000120  0x07   0x0084  0x00  \"?main\"               BLINK/main\n"
                         "00000180  0x07   0x0083  0x00  \"?delay\"              DELAY/delay\n"
                         "00000390  0x0E   0x0001  0x01  \"_LED\"                BLINK/main\n"
                         "00000400  0x04   0x0004  0x00  \"blinkCount\"          BLINK/main\n"
                         "00000402  0x04   0x0082  0x00  \"ledState\"            BLINK/main\n"
                         "00000404  0x04   0x0004  0x00  \"ms\"                  DELAY/delay\n"
                         "00000406  0x04   0x0005  0x01  \"inner\"               DELAY/delay\n"
                         "00000430  0x03   0x0003  0x01  \"P1\"                  BLINK/main\n");
    // Spaces 0x07 -> 0x01, 0x0E -> 0x20, 0x04 -> 0x03, 0x03 -> 0x01; types
    // 0x80 + k -> 0xFFFF - k, 0x01 -> 0x000A, 0x02 to 0x08 -> one less.
    r = run("symbols blink.abs");
    // The conversion also renames: a leading ? becomes _, and other names gain a leading _ unless
    // they already have one, as _LED has. By the comment's rule the type 0x84 becomes 0xFFFF - 4 =
    // 0xFFFB.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHeader +
                         "00000120  0x01   0xFFFB  0x00  \"_main\"               BLINK/main\n"
                         "00000180  0x01   0xFFFC  0x00  \"_delay\"              DELAY/delay\n"
                         "00000390  0x20   0x000A  0x01  \"_LED\"                BLINK/main\n"
                         "00000400  0x03   0x0003  0x00  \"_blinkCount\"         BLINK/main\n"
                         "00000402  0x03   0xFFFD  0x00  \"_ledState\"           BLINK/main\n"
                         "00000404  0x03   0x0003  0x00  \"_ms\"                 DELAY/delay\n"
                         "00000406  0x03   0x0004  0x01  \"_inner\"              DELAY/delay\n"
                         "00000430  0x01   0x0002  0x01  \"_P1\"                 BLINK/main\n");
}

TEST_F(Symbols, SortsFiltersAndListsLineEntries) {
    putExample();
    // --sort none keeps the file's order, --space takes a decimal (14) or hex (0x03) code, and
    // --lines lists line-number entries in place of symbols; --sort number orders them by line
    // across modules, so DELAY's 5, 6 and 8 come before BLINK's 12.
    const struct {
        const char* args;
        const char* out;
    } cases[] = {
        {"symbols --sort none --module DELAY blink.aof",
         "00000180  0x07   0x0083  0x00  \"?delay\"              DELAY/delay\n"
         "00000404  0x04   0x0004  0x00  \"ms\"                  DELAY/delay\n"
         "00000406  0x04   0x0005  0x01  \"inner\"               DELAY/delay\n"},
        {"symbols --sort name --space 0x03 blink.abs",
         "00000400  0x03   0x0003  0x00  \"_blinkCount\"         BLINK/main\n"
         "00000406  0x03   0x0004  0x01  \"_inner\"              DELAY/delay\n"
         "00000402  0x03   0xFFFD  0x00  \"_ledState\"           BLINK/main\n"
         "00000404  0x03   0x0003  0x00  \"_ms\"                 DELAY/delay\n"},
        {"symbols --space 14 blink.aof",
         "00000390  0x0E   0x0001  0x01  \"_LED\"                BLINK/main\n"},
        {"symbols --lines --sort number blink.aof",
         "00000180  5       DELAY/delay\n"
         "00000184  6       DELAY/delay\n"
         "0000018C  8       DELAY/delay\n"
         "00000120  12      BLINK/main\n"
         "00000126  14      BLINK/main\n"
         "00000129  15      BLINK/main\n"
         "0000012D  16      BLINK/main\n"
         "00000130  17      BLINK/main\n"},
        {"symbols --lines --module BLINK blink.abs",
         "00000120  12      BLINK/main\n"
         "00000126  14      BLINK/main\n"
         "00000129  15      BLINK/main\n"
         "0000012D  16      BLINK/main\n"
         "00000130  17      BLINK/main\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // --lines switches to a three-column header, so the expected header is picked from the
        // arguments.
        const std::string lines = std::string(c.args).find("--lines") != std::string::npos
                                      ? "ADDRESS   NUMBER  SCOPE\n"
                                      : kHeader;
        EXPECT_EQ(r.out, lines + c.out);
    }
    // A module that is not there is no error, but said.
    const Outcome r = run("symbols --module BLNK blink.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kHeader);
    // The status stays 0, and the warning quotes the name as it was typed.
    EXPECT_EQ(r.err, "marlock: blink.aof: warning: no module is named \"BLNK\"\n");
}

TEST_F(Symbols, JsonLinesNameEachFileWhenThereAreSeveral) {
    putExample();
    // With one file the objects carry no file key; address 912 is _LED's 0x390 in decimal.
    Outcome r = run("symbols --json --module BLINK --space 0x0E blink.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"offset\":159,\"kind\":1,\"address\":912,\"space\":14,\"type\":1,"
                     "\"name\":\"_LED\",\"module\":\"BLINK\",\"scopes\":[\"main\"]}\n");
    // Three files of 8 line entries each give 24 objects, and now each names its file: blink.abs
    // read from standard input is named standard input.
    r = run("symbols --json --lines blink.aof - blink.abs", dir_.file("blink.abs"));
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::vector<Json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(Json::parse(line));
    ASSERT_EQ(objects.size(), 24u);
    EXPECT_EQ(objects[0], Json::parse(R"({"file": "blink.aof", "offset": 192, "kind": 3,
        "address": 288, "number": 12, "module": "BLINK", "scopes": ["main"]})"));
    // Objects 8 and 16 are the first entries of the second and third files.
    EXPECT_EQ(objects[8]["file"], "standard input");
    EXPECT_EQ(objects[16]["file"], "blink.abs");
    EXPECT_EQ(objects[23]["number"], 8); // by address, 0x0000018C comes last
}

// Names and scope paths as dump shows names: quoted and escaped, so that
// each reads back whole.
TEST_F(Symbols, EscapesNamesAndPaths) {
    // Names with a quote, a tab, a backslash, an escape sequence, a slash and a space, an empty
    // scope name, an empty symbol name and a module named -; the first symbol lies outside any
    // module.
    put("odd.aof",
        cat({aomf::fileStart(),
             aomf::symbols(0x00, aomf::namedSymbol(0x04, 0x1, 0x03, "out\"side")),
             aomf::moduleStart("a/b c"), aomf::scopeOpen("\x1B[2J"), aomf::scopeOpen(""),
             aomf::symbols(0x01, aomf::namedSymbol(0x04, 0x2, 0x03, "tab\there\\")),
             aomf::moduleEnd(), aomf::moduleStart("-"),
             aomf::symbols(0x00, aomf::namedSymbol(0x04, 0x3, 0x03, "")), aomf::moduleEnd()}));
    const Outcome r = run("symbols odd.aof");
    EXPECT_EQ(r.status, 0);
    // Unprintable and separating characters come out as \xHH and a backslash is doubled: the / and
    // space inside the module name become \x2F and \x20, the empty scope shows as "", and the
    // module named - is written \x2D, apart from the bare - of the symbol outside any module.
    EXPECT_EQ(r.out,
              kHeader +
                  "00000001  0x04   0x0003  0x00  \"out\\x22side\"         -\n"
                  "00000002  0x04   0x0003  0x01  \"tab\\x09here\\\\\"       a\\x2Fb\\x20c/\\x1B[2J/\"\"\n"
                  "00000003  0x04   0x0003  0x00  \"\"                    \\x2D\n");
}

// What can be listed is listed; the record that does not decode is named
// with its offset, and the file fails.
TEST_F(Symbols, NamesTheRecordThatDoesNotDecode) {
    // The file start takes 12 bytes and the module start 6, so the symbol record lies at 18; it
    // takes 17 bytes, so the record after it in each file begins at 35.
    const Bytes good = cat({aomf::fileStart(), aomf::moduleStart("m"),                  // 0, 12
                            aomf::symbols(0x00, aomf::namedSymbol(4, 0x10, 3, "a"))}); // 18
    const Bytes symbolsCut = aomf::symbols(0x00, aomf::namedSymbol(4, 0x20, 3, "b"));
    // The second symbol record loses its last 3 bytes, so the file ends inside it.
    put("cut.aof", cat({good, Bytes(symbolsCut.begin(), symbolsCut.end() - 3)}));       // 35
    // A complete record of symbol kind 0x02, which still does not decode.
    put("bad.aof", cat({good, aomf::symbols(0x02, {})}));
    put("ok.aof", cat({good, aomf::moduleEnd()}));
    // With several files each listing gets a heading line with the file's name and a blank line
    // before the next; symbol a is listed from all three, and the two failures set status 1.
    const Outcome r = run("symbols cut.aof bad.aof ok.aof");
    EXPECT_EQ(r.status, 1);
    const std::string line = "00000010  0x04   0x0003  0x00  \"a\"                   m\n";
    EXPECT_EQ(r.out, "cut.aof:\n" + kHeader + line + "\nbad.aof:\n" + kHeader + line +
                         "\nok.aof:\n" + kHeader + line);
    EXPECT_EQ(r.err, "marlock: cut.aof: offset 35: record 0x72 (symbols) does not decode: the "
                     "file ends inside the record\n"
                     "marlock: bad.aof: offset 35: record 0x72 (symbols) does not decode: symbol "
                     "kind 0x02 is not converted\n");
}

// A wrong checksum fails the file, after the listing, unless the records
// are taken as they are.
TEST_F(Symbols, RefusesAWrongChecksumUnlessTakenAsItIs) {
    // A symbol record in the converted format, whose listing below shows _main at 0x00000010.
    const Bytes entry = omf::record(
        0x12, cat({{0x00, 0x09, 0x00, 0x00, 0x20}, aomf::dwordBE(0x10), aomf::wordLE(0x0003),
                   aomf::name("_main")}));
    // Index 12 is the last byte of the 13-byte kCode, its checksum 0x2A. The entry's last byte is
    // zeroed too, so 2 records are wrong, but only the first, at 89, is named.
    put("t.abs", cat({kHeaderT, support::banner(), kModuleStartM, withByte(kCode, 12, 0x00),
                      withByte(entry, entry.size() - 1, 0x00), kModuleEndM, kEndT}));
    const std::string listed = kHeader + "00000010  0x20   0x0003  0x00  \"_main\"               m\n";
    Outcome r = run("symbols t.abs");
    // The listing is written in full before the wrong checksums fail the file with status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, listed);
    EXPECT_EQ(r.err, "marlock: t.abs: offset 89: checksum 0x00 is wrong, expected 0x2A\n"
                     "marlock: t.abs: 2 records have a wrong checksum; marlock check names them "
                     "all\n"
                     "marlock: t.abs: records with a wrong checksum fail the file "
                     "(--ignore-checksums takes them as they are)\n");
    // --ignore-checksums turns the same messages into warnings, leaves out the line that points to
    // the option, and exits with 0.
    r = run("symbols --ignore-checksums t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, listed);
    EXPECT_EQ(r.err, "marlock: t.abs: warning: offset 89: checksum 0x00 is wrong, expected 0x2A\n"
                     "marlock: t.abs: warning: 2 records have a wrong checksum; marlock check "
                     "names them all\n");
}

// An AOMF file is read as the converter reads it: records 0xC0, 0xC6, 0x70
// and 0x76 by their fields, whatever their length fields say, names up to
// a NUL byte. A length field that disagrees is warned about; the checksum
// that the record read by its fields ends with is judged; a record of an
// unknown type stops the reading, as it stops a conversion.
TEST_F(Symbols, ReadsAnAomfFileAsTheConverterReadsIt) {
    // 0xC0 at 12 (8 bytes), its length field covering the symbol record
    // after it too (at 20, 17 bytes); 0x67 at 37 (5 bytes); 0xC6 at 42.
    Bytes longModule = aomf::moduleStart(std::string("m\0x", 3));
    // Adding 17 to the byte at index 1, in the length field, makes that field also cover the
    // 17-byte symbol record that follows.
    longModule[1] += 17;
    const Bytes symbol = aomf::symbols(0x00, aomf::namedSymbol(4, 0x10, 3, "a"));
    const Bytes end = aomf::moduleEnd();
    // The name m\0x is read up to its NUL, so the symbol's scope shows as m. Record 0x67 at 37 is
    // of a type the converter does not know, and the reading stops there.
    put("t.aof", cat({aomf::fileStart(), longModule, symbol, aomf::record(0x67, {1}),
                      Bytes(end.begin(), end.end() - 1)}));
    // Ignoring checksums does not save the file: the unknown record still gives status 1 after the
    // listing.
    const Outcome r = run("symbols --ignore-checksums t.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kHeader + "00000010  0x04   0x0003  0x00  \"a\"                   m\n");
    EXPECT_EQ(r.err,
              "marlock: t.aof: warning: offset 12: checksum 0x53 is wrong, expected 0x42\n"
              "marlock: t.aof: warning: offset 12: the length field of record 0xC0 says 22 bytes, "
              "its fields take 5; it is read by its fields, as convert reads it\n"
              "marlock: t.aof: offset 37: record 0x67 (unknown) does not decode: its type is "
              "unknown, and a conversion stops at it\n");
}

TEST_F(Symbols, SelectsModulesAsTheyAreShown) {
    put("t.aof", cat({aomf::fileStart(), aomf::symbols(0x00, aomf::namedSymbol(4, 1, 3, "o")),
                      aomf::moduleStart("a b"),
                      aomf::symbols(0x00, aomf::namedSymbol(4, 2, 3, "i")), aomf::moduleEnd()}));
    const std::string outside = "00000001  0x04   0x0003  0x00  \"o\"                   -\n";
    const std::string inside = "00000002  0x04   0x0003  0x00  \"i\"                   a\\x20b\n";
    // Three spellings of --module: - selects symbols outside any module, and the module a b is
    // matched both when typed plainly in shell quotes and in its shown, escaped form a\x20b.
    for (const auto& [module, line] : {std::pair<std::string, std::string>{"-", outside},
                                       {"\"a b\"", inside},
                                       {"\"a\\x20b\"", inside}}) {
        SCOPED_TRACE(module);
        const Outcome r = run("symbols --module " + module + " t.aof");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kHeader + line);
        EXPECT_EQ(r.err, "");
    }
    // -v adds the count of symbols listed to standard error.
    const Outcome r = run("-v symbols t.aof");
    EXPECT_EQ(r.err, "marlock: t.aof: 2 symbols\n");
}

TEST_F(Symbols, RefusesWhatItCannotDo) {
    put("t.aof", goodInput());
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"symbols", "marlock: symbols: name at least one file\n"},
        {"symbols --sort size t.aof",
         "marlock: --sort: size is none of address, name, number and none\n"},
        {"symbols --sort name --lines t.aof",
         "marlock: --sort name: line entries have no name; sort them by address, number or "
         "none\n"},
        {"symbols --sort number t.aof",
         "marlock: --sort number: symbols have no number; sort them by address, name or none\n"},
        {"symbols --lines --space 4 t.aof", "marlock: --space: line entries have no memory space\n"},
        {"symbols --space 0x100 t.aof",
         "marlock: --space: 0x100 is not a memory-space code (0x00 to 0xFF)\n"},
        {"symbols - t.aof -", "marlock: symbols: standard input can be only one of the files\n"},
    };
    // Every refusal is a usage error: status 2, nothing on standard output, and the help hint
    // after the message. --sort name suits symbols only and --sort number suits line entries only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(c.err) + "Try 'marlock symbols --help' for more information.\n");
    }
}

} // namespace
