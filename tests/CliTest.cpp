// Runs the real marlock binary as a build script would: on files made in a
// temporary directory, with that directory as the working directory, and
// looks at its exit status, standard output, standard error and the files it
// leaves behind.
#include "CliSupport.h"

namespace {

using namespace clitest;

// ---------------------------------------------------------------- convert

TEST_F(MarlockTool, ConvertWritesTheOutputBesideTheSource) {
    put("t.aof", goodInput());
    const Outcome r = run("convert t.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(contents("t.abs"), expectedT());
    EXPECT_EQ(listing(), (Names{"t.aof", "t.abs"}));
}

TEST_F(MarlockTool, DashONamesTheOutputAndItsRecordsCarryThatName) {
    put("t.aof", goodInput());
    const Outcome r = run("convert t.aof -o out.abs");
    EXPECT_EQ(r.status, 0);
    const Bytes header = {0xFF, 0x0B, 0x00, 0x01, 0x01, 0x07, 0x6F, 0x75,
                          0x74, 0x2E, 0x61, 0x62, 0x73, 0xCF};
    const Bytes end = {0x04, 0x09, 0x00, 0x07, 0x6F, 0x75, 0x74, 0x2E, 0x61, 0x62, 0x73, 0xD0};
    EXPECT_EQ(contents("out.abs"),
              cat({header, support::banner(), kModuleStartM, kCode, kModuleEndM, end}));
    EXPECT_EQ(listing(), (Names{"t.aof", "out.abs"}));
}

TEST_F(MarlockTool, DashDPutsEveryOutputIntoTheDirectory) {
    put("t.aof", goodInput());
    put("sub/u.aof", goodInput());
    makeDirectory("out");
    const Outcome r = run("convert t.aof sub/u.aof -d out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The records carry the destination as the tool named it: out/t.abs,
    // or out\t.abs with the separator of Windows.
#if defined(_WIN32)
    const Bytes header = {0xFF, 0x0D, 0x00, 0x01, 0x01, 0x09, 0x6F, 0x75,
                          0x74, 0x5C, 0x74, 0x2E, 0x61, 0x62, 0x73, 0xA3};
    const Bytes end = {0x04, 0x0B, 0x00, 0x09, 0x6F, 0x75, 0x74,
                       0x5C, 0x74, 0x2E, 0x61, 0x62, 0x73, 0xA4};
#else
    const Bytes header = {0xFF, 0x0D, 0x00, 0x01, 0x01, 0x09, 0x6F, 0x75,
                          0x74, 0x2F, 0x74, 0x2E, 0x61, 0x62, 0x73, 0x76};
    const Bytes end = {0x04, 0x0B, 0x00, 0x09, 0x6F, 0x75, 0x74,
                       0x2F, 0x74, 0x2E, 0x61, 0x62, 0x73, 0x77};
#endif
    EXPECT_EQ(contents("out/t.abs"),
              cat({header, support::banner(), kModuleStartM, kCode, kModuleEndM, end}));
    EXPECT_EQ(listing("out"), (Names{"t.abs", "u.abs"}));
    EXPECT_EQ(listing(), (Names{"t.aof", "sub", "out"}));
    EXPECT_EQ(listing("sub"), (Names{"u.aof"}));
}

// The extension is what follows the last '.' of the file name; a dot in a
// directory name does not count.
TEST_F(MarlockTool, DefaultDestinationReplacesTheExtensionOfTheFileName) {
    const struct {
        const char* source;
        const char* destination;
    } cases[] = {
        {"t.aof", "t.abs"},
        {"a.b.aof", "a.b.abs"},
        {"v1.2/t", "v1.2/t.abs"},
        {"noext", "noext.abs"},
    };
    std::string args = "convert";
    for (const auto& c : cases) {
        put(c.source, goodInput());
        args += std::string(" ") + c.source;
    }
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& c : cases)
        EXPECT_TRUE(exists(c.destination)) << c.source << " -> " << c.destination;
    EXPECT_EQ(listing("v1.2"), (Names{"t", "t.abs"}));
}

TEST_F(MarlockTool, VerboseTellsWhatWentWhere) {
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"-v convert t.aof", "marlock: t.aof -> t.abs\n"},
        {"convert --verbose t.aof", "marlock: t.aof -> t.abs\n"},
        {"-v convert t.aof -d out", "marlock: t.aof -> out" DIR_SEPARATOR "t.abs\n"},
        {"-v convert t.aof -o x.abs", "marlock: t.aof -> x.abs\n"},
    };
    put("t.aof", goodInput());
    makeDirectory("out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// One bad file among good ones: the others are converted all the same.
TEST_F(MarlockTool, BatchGoesOnPastABadFile) {
    put("a.aof", goodInput());
    put("b.aof", kNotAomf);
    put("c.aof", goodInput());
    const Outcome r = run("convert a.aof b.aof c.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: b.aof: not an AOMF file (first byte 0x4D, expected 0xC4)\n");
    EXPECT_EQ(listing(), (Names{"a.aof", "a.abs", "b.aof", "c.aof", "c.abs"}));
    EXPECT_EQ(run("check a.abs").status, 0);
    EXPECT_EQ(run("check c.abs").status, 0);
}

// A source that cannot be converted, and what the tool says about it.
struct FailingSource {
    std::string label;
    enum { Missing, File, Directory } kind;
    Bytes bytes;
    std::string message;
};

std::vector<FailingSource> failingSources() {
    const Bytes start = cat({aomf::fileStart(), aomf::moduleStart("m")}); // 18 bytes
    return {
        {"Missing", FailingSource::Missing, {}, "cannot open source: No such file or directory"},
        {"Directory", FailingSource::Directory, {}, "cannot open source: Is a directory"},
        {"NotAomf", FailingSource::File, kNotAomf,
         "not an AOMF file (first byte 0x4D, expected 0xC4)"},
        {"Empty", FailingSource::File, {}, "not an AOMF file (the file is empty)"},
        {"UnhandledRecord", FailingSource::File, cat({start, aomf::record(0x67, {0x01})}),
         "unhandled record type 0x67 at offset 18"},
        {"SymbolKind", FailingSource::File, inputWithInternalError(), kSymbolKindError},
        // A code record of length 9 holds no code bytes.
        {"CodeWithoutBytes", FailingSource::File,
         cat({start, aomf::record(0x66, cat({aomf::wordLE(0x1234), aomf::zeros(2),
                                             aomf::dwordBE(0x00012345)}))}),
         "Internal error 1: code convertion! (in the record at offset 18)"},
        // The input ends in the middle of the code record.
        {"CutShort", FailingSource::File,
         cat({start, Bytes{0x66, 0x0B, 0x00, 0x34, 0x12, 0x00}}),
         "Internal error 2: file reading! (in the record at offset 18)"},
    };
}

// Shown in test names and failures instead of raw memory.
void PrintTo(const FailingSource& source, std::ostream* os) { *os << source.label; }

class ConvertFailure : public MarlockTool,
                       public ::testing::WithParamInterface<FailingSource> {
protected:
    void SetUp() override {
        const FailingSource& source = GetParam();
        if (source.kind == FailingSource::File)
            put("t.aof", source.bytes);
        else if (source.kind == FailingSource::Directory)
            makeDirectory("t.aof");
    }
    Names sourceOnly() const {
        return GetParam().kind == FailingSource::Missing ? Names{} : Names{"t.aof"};
    }
};

// Neither a partial output nor the temporary file is left behind.
TEST_P(ConvertFailure, SaysWhyAndLeavesNoOutput) {
    const Outcome r = run("convert t.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "marlock: t.aof: " + GetParam().message + "\n");
    EXPECT_EQ(listing(), sourceOnly());
}

// The library alone would have emptied or half-written the destination.
TEST_P(ConvertFailure, LeavesAnExistingDestinationUntouched) {
    const Bytes previous = expectedT();
    put("t.abs", previous);
    EXPECT_EQ(run("convert t.aof").status, 1);
    EXPECT_EQ(contents("t.abs"), previous);
    Names names = sourceOnly();
    names.insert("t.abs");
    EXPECT_EQ(listing(), names);
}

INSTANTIATE_TEST_SUITE_P(Sources, ConvertFailure, ::testing::ValuesIn(failingSources()),
                         [](const auto& info) { return info.param.label; });

TEST_F(MarlockTool, ReportsADestinationThatCannotBeWritten) {
    put("t.aof", goodInput());
    makeDirectory("out/t.abs"); // the output's name is taken by a directory
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"convert t.aof -o missing/t.abs",
         "marlock: t.aof: cannot write destination missing/t.abs: No such file or directory\n"},
        {"convert t.aof -d out", "marlock: t.aof: cannot write destination out" DIR_SEPARATOR "t.abs: "
                                 "Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(listing(), (Names{"t.aof", "out"}));
    EXPECT_EQ(listing("out"), (Names{"t.abs"}));
    EXPECT_TRUE(fs::is_empty(dir_.file("out/t.abs")));
}

// A device is written in place: renaming a finished file over it would
// replace the device itself.
TEST_F(MarlockTool, WritesADeviceDestinationInPlace) {
    put("t.aof", goodInput());
#if defined(_WIN32)
    // Windows has no device that refuses writes; its null device takes them
    // and must stay a device.
    const Outcome nul = run("convert t.aof -o NUL");
    EXPECT_EQ(nul.status, 0) << nul.err;
    EXPECT_EQ(listing(), (Names{"t.aof"}));
    return;
#endif
    const Outcome full = run("convert t.aof -o /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "marlock: t.aof: cannot write destination: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    const Outcome null = run("convert t.aof -o /dev/null");
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(listing(), (Names{"t.aof"}));
}

// Whatever the spelling, a destination that is the source is refused before
// anything is written, and the source keeps its bytes.
TEST_F(MarlockTool, NeverWritesOverTheSource) {
    const struct {
        const char* args;
        const char* source;
    } cases[] = {
        {"convert t.aof -o t.aof", "t.aof"},
        {"convert t.aof -o ./t.aof", "t.aof"},
        {"convert t.aof -o link.aof", "t.aof"}, // a second name of the same file
        {"convert t.abs", "t.abs"},             // the default destination is the source
    };
    put("t.aof", goodInput());
    put("t.abs", goodInput());
    fs::create_hard_link(dir_.file("t.aof"), dir_.file("link.aof"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("marlock: ") + c.source +
                             ": cannot write destination: destination is the source file\n");
        EXPECT_EQ(contents(c.source), goodInput());
    }
    EXPECT_EQ(listing(), (Names{"t.aof", "t.abs", "link.aof"}));
}

TEST_F(MarlockTool, KeepPartialKeepsWhatWasWrittenBeforeTheError) {
    put("t.aof", inputWithInternalError());
    const Outcome r = run("convert --keep-partial t.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.aof: " + kSymbolKindError + "\n"
                     "marlock: t.aof: warning: partial output kept in t.abs\n");
    // The records finished before the error, and no end record.
    EXPECT_EQ(contents("t.abs"), cat({kHeaderT, support::banner(), kModuleStartM, kCode}));
    EXPECT_EQ(listing(), (Names{"t.aof", "t.abs"}));
}

// A source that is no AOMF file gives no records, so there is nothing to keep.
TEST_F(MarlockTool, KeepPartialKeepsNothingWhenNoRecordWasWritten) {
    put("t.aof", kNotAomf);
    const Outcome r = run("convert --keep-partial t.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.aof: not an AOMF file (first byte 0x4D, expected 0xC4)\n");
    EXPECT_EQ(listing(), (Names{"t.aof"}));
}

TEST_F(MarlockTool, QuietHidesWarningsButNotErrors) {
    put("t.aof", inputWithInternalError());
    const Outcome r = run("-q convert --keep-partial t.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.aof: " + kSymbolKindError + "\n");
    EXPECT_TRUE(exists("t.abs"));
}

// ------------------------------------------------------ the command line

TEST_F(MarlockTool, UsageErrorsExitWithStatus2AndTouchNoFile) {
    const struct {
        const char* args;
        const char* mentions; // what the message must name, when anything
    } cases[] = {
        {"convert a.aof b.aof -o x.abs", "-o names the output of a single input"},
        {"--frobnicate convert a.aof", "--frobnicate"},
        {"convert --frobnicate a.aof", "--frobnicate"},
        {"frobnicate a.aof", "frobnicate"},
        {"", ""},
        {"convert", ""},
        {"dump", ""},
        {"check", ""},
        {"convert a.aof -o x.abs -d out", ""},
        {"convert a.aof -d missing", "missing"},
    };
    put("a.aof", goodInput());
    put("b.aof", goodInput());
    makeDirectory("out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("marlock: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        // The hint names the command the user was at.
        EXPECT_NE(r.err.find("Try 'marlock "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help' for more information.\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(listing(), (Names{"a.aof", "b.aof", "out"}));
    EXPECT_TRUE(fs::is_empty(dir_.file("out")));
}

TEST_F(MarlockTool, HelpForTheToolAndEachCommand) {
    const struct {
        const char* args;
        const char* usage;
    } cases[] = {
        {"--help", "Usage: marlock [OPTIONS] SUBCOMMAND"},
        {"-h", "Usage: marlock [OPTIONS] SUBCOMMAND"},
        {"convert --help", "Usage: marlock convert [OPTIONS] [FILE...]"},
        {"dump --help", "Usage: marlock dump [OPTIONS] [FILE...]"},
        {"check --help", "Usage: marlock check [OPTIONS] [FILE...]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
        if (std::string(c.args).find(' ') != std::string::npos) { // a subcommand's help
            EXPECT_NE(r.out.find("-q,--quiet"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("-v,--verbose"), std::string::npos) << r.out;
        }
    }
    EXPECT_NE(run("convert --help").out.find("--keep-partial"), std::string::npos);
}

TEST_F(MarlockTool, VersionIsTheProductVersion) {
    const Outcome r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "marlock 2.3.1.3\n");
    EXPECT_EQ(r.err, "");
}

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
    const Outcome r = run("dump t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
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
TEST_F(MarlockTool, DumpShowsWhatItCannotDecodeAndGoesOn) {
    const struct {
        const char* label;
        Bytes bytes;
        const char* reason;
        const char* next; // a line that must follow
    } cases[] = {
        {"symbol kind 0x02",
         cat({aomf::fileStart(), aomf::symbols(0x02, {0x01}), aomf::moduleStart("m")}),
         "    cannot decode: symbol kind 0x02 is not converted", "    module \"m\""},
        {"code record of one byte",
         cat({aomf::fileStart(), aomf::record(0x66, {0x34}), aomf::moduleStart("m")}),
         "    cannot decode: the record ends inside the first word", "    module \"m\""},
        {"OMF name longer than its record",
         cat({kHeaderT, omf::record(0x0A, {0x02, 0x00, 0x01, 0x05, 'm'}), kEndT}),
         "    cannot decode: the record ends inside the name",
         "offset 21  type 0x04 (file end)  length 7  checksum 0xE8 ok"},
        {"file ends inside a record", cat({aomf::fileStart(), Bytes{0xC0, 0x02, 0x00, 0x01}}),
         "    cannot decode: the file ends inside the record", "    raw: 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        put("x", c.bytes);
        const Outcome r = run("dump x");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expectLinesInOrder(r.out, {c.reason, c.next});
    }
}

TEST_F(MarlockTool, DumpAndCheckRefuseFilesTheyCannotRead) {
    put("mz", kNotAomf);
    put("empty", {});
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"dump missing", "marlock: missing: cannot open: No such file or directory\n"},
        {"check missing", "marlock: missing: cannot open: No such file or directory\n"},
        {"dump mz", "marlock: mz: neither an AOMF nor an OMF XA file (first byte 0x4D)\n"},
        {"dump empty", "marlock: empty: the file is empty\n"},
        {"check empty", "marlock: empty: the file is empty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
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
}

// A faulty OMF XA file and the lines check prints for it, one per problem.
struct FaultyFile {
    std::string label;
    Bytes bytes;
    std::vector<std::string> problems; // "offset N: ..."
};

// Offsets: header 0, banner 12, module start 80, the next record 89, the one
// after it 98.
std::vector<FaultyFile> faultyFiles() {
    const Bytes head = cat({kHeaderT, support::banner(), kModuleStartM});
    return {
        {"WrongChecksum", cat({head, withByte(kModuleEndM, 8, 0x00), kEndT}),
         {"offset 89: checksum 0x00 is wrong, expected 0x84"}},
        {"TwoWrongChecksums",
         cat({withByte(kHeaderT, 11, 0x00), support::banner(), kModuleStartM, kModuleEndM,
              withByte(kEndT, 9, 0x00)}),
         {"offset 0: checksum 0x00 is wrong, expected 0xE7",
          "offset 98: checksum 0x00 is wrong, expected 0xE8"}},
        {"LengthLeavesAByteOver",
         cat({head, omf::record(0x0A, {0x02, 0x03, 0x01, 0x01, 'm', 0x00}), kEndT}),
         {"offset 89: the length field leaves 1 byte(s) after the record's fields"}},
        {"LengthTooShort", cat({head, kModuleEndM, omf::record(0x04, {0x05, 't', '.'})}),
         {"offset 98: the length field is too short: the record ends inside the path"}},
        // The end record's length says 8 where 7 bytes follow.
        {"FileEndsInsideARecord", cat({head, kModuleEndM, withByte(kEndT, 1, 0x08)}),
         {"offset 98: the file ends inside a record of type 0x04"}},
        {"MissingEndRecord", cat({head, kModuleEndM}),
         {"offset 98: the file does not end with an end record 0x04"}},
        // Three bytes follow the inner length byte, which says 4.
        {"BadInnerLength",
         cat({head, omf::record(0x20, {0x04, 0x06, 0xFF, 0xFF}), kModuleEndM, kEndT}),
         {"offset 89: inner length 4 should be 3"}},
        {"PathsDiffer", cat({head, kModuleEndM, omf::fileEnd("u.abs")}),
         {"offset 98: the end record's path \"u.abs\" differs from the header's \"t.abs\""}},
        {"ScopeLeftOpen", cat({head, omf::scope(1, "f"), kModuleEndM, kEndT}),
         {"offset 98: the module ends with 1 scope(s) still open"}},
        {"ScopeClosedButNeverOpened", cat({head, omf::scope(4, "f"), kModuleEndM, kEndT}),
         {"offset 89: a scope closes that was not opened"}},
        {"ScopesCrossed",
         cat({head, omf::scope(1, "f"), omf::scope(4, "g"), kModuleEndM, kEndT}),
         {"offset 98: scope \"g\" closes while \"f\" is open"}},
        // The end record takes the bytes 89 to 98; the file is 99 bytes long.
        {"ModuleNeverEnds", cat({head, kEndT}),
         {"offset 99: the last module has no module end scope record"}},
        {"BannerMissing", cat({kHeaderT, kModuleStartM, kModuleEndM, kEndT}),
         {"offset 12: the header record is not followed by the banner record 0x37"}},
    };
}

void PrintTo(const FaultyFile& file, std::ostream* os) { *os << file.label; }

class CheckProblem : public MarlockTool, public ::testing::WithParamInterface<FaultyFile> {};

TEST_P(CheckProblem, PrintsOneLinePerProblemWithFileAndOffset) {
    put("t.abs", GetParam().bytes);
    const Outcome r = run("check t.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string expected;
    for (const std::string& problem : GetParam().problems)
        expected += "marlock: t.abs: " + problem + "\n";
    EXPECT_EQ(r.err, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, CheckProblem, ::testing::ValuesIn(faultyFiles()),
                         [](const auto& info) { return info.param.label; });

// A type index defined twice in one module is suspicious but not invalid.
TEST_F(MarlockTool, CheckWarnsOfATypeIndexDefinedTwice) {
    const Bytes type = omf::typeDefinition(0xFFFF, {}); // 8 bytes
    put("t.abs", cat({kHeaderT, support::banner(), kModuleStartM, type, type, // 89, 97
                      kModuleEndM, kEndT}));
    Outcome r = run("check t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "marlock: t.abs: warning: offset 97: "
                     "type index 0xFFFF defined twice in one module\n");

    r = run("-q check t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

} // namespace
