// Runs the real marlock binary's map command as a user runs it: the tables,
// the JSON, the warnings of overlapping records, and the picture, checked
// with xmllint and drawn with rsvg-convert.
#include <nlohmann/json.hpp>

#include "CliSupport.h"

namespace {

using namespace clitest;
using Json = nlohmann::json;

using Map = MarlockTool;

// The code and symbols of examples/generate_example.cpp: BLINK places its
// reset vector at 0x0000 (4 bytes) and main at 0x0120 (23 bytes), DELAY its
// delay at 0x0180 (14 bytes); all three records begin with the word 0x0001.
const std::string kExampleRuns = "MODULE  START     END       BYTES  RECORDS\n"
                                 "BLINK   00000000  00000003  4      1\n"
                                 "BLINK   00000120  00000136  23     1\n"
                                 "BLINK   total               27     2\n"
                                 "DELAY   00000180  0000018D  14     1\n"
                                 "DELAY   total               14     1\n"
                                 "total                       41     3\n";
const std::string kExampleWords = "FIRST WORD  BYTES  RECORDS\n"
                                  "0x0001      41     3\n";

// putExample converts blink.aof into blink.abs first, so both forms of the example exist before
// either is mapped.
TEST_F(Map, MapsTheExampleInBothFormats) {
    putExample();
    Outcome r = run("map blink.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kExampleRuns +
                         "\n"
                         "MODULE  SPACE  SYMBOLS\n"
                         "BLINK   0x03   1\n"
                         "BLINK   0x04   2\n"
                         "BLINK   0x07   1\n"
                         "BLINK   0x0E   1\n"
                         "DELAY   0x04   2\n"
                         "DELAY   0x07   1\n"
                         "\n" +
                         kExampleWords);
    // The runs and first-word tables match the AOMF map; only the symbol table differs, because
    // the conversion moves symbols to other spaces. BLINK's abs row 0x01 with 2 symbols joins
    // ?main from space 0x07 and P1 from 0x03, and its 0x03 row holds the two symbols of AOMF space
    // 0x04.
    r = run("map blink.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kExampleRuns +
                         "\n"
                         "MODULE  SPACE  SYMBOLS\n"
                         "BLINK   0x01   2\n"
                         "BLINK   0x03   2\n"
                         "BLINK   0x20   1\n"
                         "DELAY   0x01   1\n"
                         "DELAY   0x03   2\n"
                         "\n" +
                         kExampleWords);
}

TEST_F(Map, JsonHasOneObjectPerFile) {
    putExample();
    // The AOMF file comes in as standard input, named by -, after blink.abs; --json writes one
    // object per file, one per line, in the order the files are named.
    const Outcome r = run("map --json blink.abs -", dir_.file("blink.aof"));
    EXPECT_EQ(r.status, 0);
    std::istringstream lines(r.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    const Json abs = Json::parse(first);
    EXPECT_EQ(abs["file"], "blink.abs");
    // Addresses in JSON are plain numbers: the run 0x0120 to 0x0136 shows as start 288 and end
    // 310, and space 0x20 as 32.
    EXPECT_EQ(abs["modules"][0], Json::parse(R"({"module": "BLINK",
        "runs": [{"start": 0, "end": 3, "bytes": 4, "records": 1},
                 {"start": 288, "end": 310, "bytes": 23, "records": 1}],
        "bytes": 27, "records": 2,
        "symbols": [{"space": 1, "symbols": 2}, {"space": 3, "symbols": 2},
                    {"space": 32, "symbols": 1}]})"));
    // The file totals add both modules: BLINK's 27 bytes and DELAY's 14 give 41, in 3 records.
    EXPECT_EQ(abs["bytes"], 41);
    EXPECT_EQ(abs["records"], 3);
    EXPECT_EQ(abs["first_words"], Json::parse(R"([{"first_word": 1, "bytes": 41, "records": 3}])"));
    // No two records of the example share an address, so the overlap list is present and empty.
    EXPECT_EQ(abs["overlaps"], Json::array());
    // The AOMF file has the same runs, its symbols in the input's spaces.
    const Json aof = Json::parse(second);
    EXPECT_EQ(aof["file"], "standard input");
    // Index 1 is DELAY, the second module in the tables.
    EXPECT_EQ(aof["modules"][1]["runs"], abs["modules"][1]["runs"]);
    EXPECT_EQ(aof["modules"][1]["symbols"],
              Json::parse(R"([{"space": 4, "symbols": 2}, {"space": 7, "symbols": 1}])"));
}

// Records that place bytes at one address: a warning each, with both
// offsets and whether the bytes there differ. Offsets: 12, 28, 43.
TEST_F(Map, WarnsOfOverlappingRecords) {
    // No module start comes before the code, so the run is listed under the module -. A code
    // record takes 12 bytes plus its code: after the 12-byte file start, the first begins at 12
    // and takes 16, the second begins at 28 and takes 15, the third begins at 43. The first two
    // both put 03 04 at 0x202 to 0x203; the third puts FF at 0x203, where both earlier records put
    // 04.
    const Bytes file = cat({aomf::fileStart(), aomf::code(1, 0x200, {0x01, 0x02, 0x03, 0x04}),
                            aomf::code(1, 0x202, {0x03, 0x04, 0x05}), aomf::code(1, 0x203, {0xFF})});
    put("o.aof", file);
    const std::string same = "the records at offsets 12 and 28 both place bytes at 00000202 to "
                             "00000203; the bytes there are the same";
    Outcome r = run("map o.aof");
    EXPECT_EQ(r.status, 0);
    // Only the first table is compared, up to its blank line: the three records form one run from
    // 0x200 to 0x204, and its 5 bytes count each address once, not the 4 + 3 + 1 = 8 bytes the
    // records carry.
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\n") + 1),
              "MODULE  START     END       BYTES  RECORDS\n"
              "-       00000200  00000204  5      3\n"
              "-       total               5      3\n"
              "total                       5      3\n");
    // One warning for each overlapping pair of records, and the overlaps leave the status at 0.
    EXPECT_EQ(r.err, "marlock: o.aof: warning: " + same + "\n"
                     "marlock: o.aof: warning: the records at offsets 12 and 43 both place bytes "
                     "at 00000203 to 00000203; the bytes there differ\n"
                     "marlock: o.aof: warning: the records at offsets 28 and 43 both place bytes "
                     "at 00000203 to 00000203; the bytes there differ\n");
    // Standard input on the file can be read again; a pipe cannot.
    r = run("-q map -", dir_.file("o.aof"));
    EXPECT_EQ(r.err, "");
    // Without -q, standard input that is a file is read again to compare the bytes, so the warning
    // matches the one for o.aof.
    r = run("map -", dir_.file("o.aof"));
    EXPECT_NE(r.err.find(same), std::string::npos) << r.err;
#if !defined(_WIN32)
    // From a pipe the overlap is still reported, but its bytes are left uncompared.
    ASSERT_EQ(shell(dir_.path(), "cat o.aof | \"$marlock\" map - 2>err >/dev/null"), 0);
    EXPECT_NE(readText(dir_.file("err"))
                  .find("offsets 12 and 28 both place bytes at 00000202 to 00000203; the bytes "
                        "there cannot be compared, as the file cannot be read again"),
              std::string::npos)
        << readText(dir_.file("err"));
#endif
}

#if !defined(_WIN32)
// The picture: well-formed SVG with a title on every bar, drawn by an
// independent renderer; for one module with code far apart, and for many
// modules.
TEST_F(Map, DrawsThePicture) {
    putExample();
    // --svg writes the picture to the named file, and the tables still go to standard output.
    Outcome r = run("map --svg blink.svg blink.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, kExampleRuns.size()), kExampleRuns);
    const std::string svg = readText(dir_.file("blink.svg"));
    for (const char* title : {"<title>BLINK: 0x00000000 to 0x00000003, 4 bytes, 1 record</title>",
                              "<title>BLINK: 0x00000120 to 0x00000136, 23 bytes, 1 record</title>",
                              "<title>DELAY: 0x00000180 to 0x0000018D, 14 bytes, 1 record</title>",
                              "<title>Memory map of blink.abs</title>"})
        EXPECT_NE(svg.find(title), std::string::npos) << title;

    // One module with a byte at 0x100 and 64 bytes at 0xF0000000, so the picture spans nearly all
    // of the 32-bit address space.
    Bytes far = cat({aomf::fileStart(), aomf::moduleStart("far"), aomf::code(1, 0x100, {0x00}),
                     aomf::code(1, 0xF0000000, Bytes(64, 0x11)), aomf::moduleEnd()});
    Bytes many = aomf::fileStart();
    // 500 modules of 64 bytes each, spread by m % 7 over seven bands 0x1000000 apart: module 8,
    // for one, lies at 0x8000 + 0x1000000 = 0x1008000.
    for (int m = 0; m < 500; ++m)
        many = cat({many, aomf::moduleStart("module_" + std::to_string(m)),
                    aomf::code(1, 0x1000u * m + (m % 7) * 0x1000000u, Bytes(64, 0x22)),
                    aomf::moduleEnd()});
    put("far.aof", far);
    put("many.aof", many);
    ASSERT_EQ(run("map --svg far.svg far.aof").status, 0);
    // --svg - sends the picture to standard output, which the shell puts into many.svg.
    ASSERT_EQ(shell(dir_.path(), "\"$marlock\" map --svg - many.aof > many.svg"), 0);
    // The empty stretch between 0x101 and 0xF0000000 is shortened: 3.75 GiB.
    EXPECT_NE(readText(dir_.file("far.svg")).find(">3.75 GiB</text>"), std::string::npos);
    for (const char* picture : {"blink", "far", "many"}) {
        SCOPED_TRACE(picture);
        const std::string p = picture;
        // xmllint checks that each picture is well-formed XML; rsvg-convert must then draw it as a
        // PNG larger than 1000 bytes.
        EXPECT_EQ(shell(dir_.path(), "xmllint --noout " + p + ".svg"), 0);
        EXPECT_EQ(shell(dir_.path(), "rsvg-convert " + p + ".svg -o " + p + ".png"), 0);
        EXPECT_GT(support::readFile(dir_.file(p + ".png")).size(), 1000u);
    }
}
#endif

// A map of a file that does not decode to its end says so, in the JSON
// and in the picture, and the command fails.
TEST_F(Map, SaysWhenItIsIncomplete) {
    const Bytes good = goodInput();
    // Dropping the last 9 bytes makes the reading end inside a record, and the error names that
    // record's offset.
    put("cut.aof", Bytes(good.begin(), good.end() - 9)); // inside the code record at 18
    const std::string why = "offset 18: record 0x66 (code) does not decode: the file ends inside "
                            "the record";
    // A file that does not decode gives status 1, where the usage errors below give 2, and the
    // reason is written once to standard error.
    Outcome r = run("map --json cut.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: cut.aof: " + why + "\n");
    // The reason also closes the file's JSON object, as its last key, error.
    EXPECT_NE(r.out.find(",\"error\":\"" + why + "\"}"), std::string::npos) << r.out;
    // The picture is still written, with the reason as a line of text, although the command fails.
    r = run("map --svg cut.svg cut.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(readText(dir_.file("cut.svg")).find(">Incomplete: " + why + "</text>"),
              std::string::npos);
}

// Usage mistakes exit with 2 and point to the help; a destination that cannot take the picture
// exits with 1, naming the file and the destination.
TEST_F(Map, RefusesWhatItCannotDo) {
    putExample();
    makeDirectory("dir");
    const struct {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
        {"map", 2, "marlock: map: name at least one file\n"
                   "Try 'marlock map --help' for more information.\n"},
        {"map --svg p.svg blink.aof blink.abs", 2, "marlock: --svg draws the map of one file\n"
                                                   "Try 'marlock map --help' for more information.\n"},
        {"map --svg \"\" blink.abs", 2, "marlock: --svg: an empty name names no file\n"
                                      "Try 'marlock map --help' for more information.\n"},
        {"map --svg - --json blink.abs", 2,
         "marlock: --svg - and --json would both take standard output\n"
         "Try 'marlock map --help' for more information.\n"},
        {"map - -", 2, "marlock: map: standard input can be only one of the files\n"
                       "Try 'marlock map --help' for more information.\n"},
        {"map --svg blink.abs blink.abs", 1, "marlock: blink.abs: cannot write the picture to "
                                             "destination blink.abs: destination is the source "
                                             "file\n"},
        {"map --svg dir blink.abs", 1, "marlock: blink.abs: cannot write the picture to "
                                       "destination dir: Is a directory\n"},
    };
    // After every case blink.abs must be unchanged and the directory must hold only its three
    // names, so a refused --svg leaves no file, temporary or not.
    const Bytes before = contents("blink.abs");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(contents("blink.abs"), before);
    EXPECT_EQ(listing(), (Names{"blink.abs", "blink.aof", "dir"}));
}

} // namespace
