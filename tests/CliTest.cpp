// Runs the real marlock binary as a build script would: on files made in a
// temporary directory, with that directory as the working directory, and
// looks at its exit status, standard output, standard error and the files it
// leaves behind.
#include "CliSupport.h"
#include "MarlockVersion.h"

#include "AomfGenerator.h"

#if defined(_WIN32)
#include "Files.h"
#include "Interrupt.h"
#include "RecordWriter.h"
#endif

#include <algorithm>
#include <csignal>
#include <future>
#include <map>
#include <utility>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// Conversions at once (-j) write what one after another writes, byte for
// byte, and say it in the same words and the same order: the messages of
// each file in the order of the files, whichever finishes first. Inputs of
// many sizes (the generator's, 1 to 40 KiB) finish out of order.
TEST_F(MarlockTool, ConversionsAtOnceWriteAndSayWhatOneAfterAnotherDoes) {
    std::string names;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "f" + std::to_string(i) + ".aof";
        names += " " + name;
        if (i % 6 == 1) {
            put(name, kNotAomf);
        } else if (i % 6 == 4) {
            put(name, inputWithInternalError());
        } else {
            put(name, bench::AomfGenerator(bench::Profile(i % 4), i).file(1024u * (1 + i * 40 % 41)));
        }
    }
    names += " missing.aof";
    makeDirectory("out");
    const Outcome inOrder = run("-v convert -j 1 -d out" + names);
    EXPECT_EQ(inOrder.status, 1);
    std::map<std::string, Bytes> written;
    for (const std::string& name : listing("out")) {
        written[name] = contents("out/" + name);
        fs::remove(dir_.file("out/" + name));
    }
    EXPECT_EQ(written.size(), 16u);
    for (const char* jobs : {"2", "4", "64"}) {
        SCOPED_TRACE(jobs);
        const Outcome atOnce = run(std::string("-v convert -j ") + jobs + " -d out" + names);
        EXPECT_EQ(atOnce.status, 1);
        EXPECT_EQ(atOnce.err, inOrder.err);
        for (const auto& [name, bytes] : written) {
            EXPECT_EQ(contents("out/" + name), bytes) << name;
            fs::remove(dir_.file("out/" + name));
        }
    }
    for (const char* jobs : {"0", "65", "x", "-1", "\"\""}) {
        SCOPED_TRACE(jobs);
        const Outcome refused = run(std::string("convert -j ") + jobs + names);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("-j: "), std::string::npos) << refused.err;
    }
    EXPECT_EQ(listing("out"), Names{});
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
         "Internal error 1: code convertion! (in the record of type 0x66 at offset 18)"},
        // The input ends in the middle of the code record.
        {"CutShort", FailingSource::File,
         cat({start, Bytes{0x66, 0x0B, 0x00, 0x34, 0x12, 0x00}}),
         "Internal error 2: file reading! (the file ends inside the record of type 0x66 at "
         "offset 18)"},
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
    EXPECT_EQ(full.err,
              "marlock: t.aof: cannot write destination /dev/full: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    const Outcome null = run("convert t.aof -o /dev/null");
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(listing(), (Names{"t.aof"}));
}

// Whatever the spelling, a destination that is the source is refused before
// anything is written, and the source keeps its bytes: also when the source
// is standard input redirected from it, or the records carry another name.
TEST_F(MarlockTool, NeverWritesOverTheSource) {
    const struct {
        const char* args;
        const char* source;
        const char* destination;
        const char* input; // standard input, when any
    } cases[] = {
        {"convert t.aof -o t.aof", "t.aof", "t.aof", ""},
        {"convert t.aof -o ./t.aof", "t.aof", "./t.aof", ""},
        {"convert t.aof -o link.aof", "t.aof", "link.aof", ""}, // a second name of the same file
        {"convert t.abs", "t.abs", "t.abs", ""}, // the default destination is the source
        {"convert t.aof -o t.aof --recorded-path x.abs", "t.aof", "t.aof", ""},
        {"convert - -o t.aof", "standard input", "t.aof", "t.aof"},
        {"convert - -o t.aof --recorded-path x.abs", "standard input", "t.aof", "t.aof"},
    };
    put("t.aof", goodInput());
    put("t.abs", goodInput());
    fs::create_hard_link(dir_.file("t.aof"), dir_.file("link.aof"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args, *c.input ? dir_.file(c.input) : std::string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("marlock: ") + c.source + ": cannot write destination " +
                             c.destination + ": destination is the source file\n");
        EXPECT_EQ(contents("t.aof"), goodInput());
        EXPECT_EQ(contents("t.abs"), goodInput());
    }
    EXPECT_EQ(listing(), (Names{"t.aof", "t.abs", "link.aof"}));
}

// A destination with a second name (a hard link) is written in place, so
// that both names have the new contents, as they had the old; the file's
// identity is kept.
TEST_F(MarlockTool, HardLinkedDestinationsAreWrittenInPlace) {
    put("t.aof", goodInput());
    // Old contents shorter and longer than the new.
    for (const Bytes& old : {Bytes{1, 2, 3}, Bytes(5000, 0xEE)}) {
        SCOPED_TRACE(old.size());
        put("t.abs", old);
        fs::create_hard_link(dir_.file("t.abs"), dir_.file("other.abs"));
        const Outcome r = run("convert t.aof");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contents("t.abs"), expectedT());
        EXPECT_EQ(contents("other.abs"), expectedT());
#if !defined(_WIN32) // the C++ library of mingw-w64 counts no links
        EXPECT_EQ(fs::hard_link_count(dir_.file("t.abs")), 2u);
#endif
        EXPECT_EQ(listing(), (Names{"t.aof", "t.abs", "other.abs"}));
        fs::remove(dir_.file("t.abs"));
        fs::remove(dir_.file("other.abs"));
    }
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

// The destination as the records carry it: "t.abs" whatever the output's
// path, with --recorded-path, so that builds of the same sources agree.
TEST_F(MarlockTool, RecordedPathIsWhatTheRecordsCarry) {
    put("t.aof", goodInput());
    makeDirectory("out");
    const Outcome r = run("convert t.aof -o out/elsewhere.abs --recorded-path t.abs");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents("out/elsewhere.abs"), expectedT());
    for (const char* args : {"convert t.aof u.aof --recorded-path t.abs",
                             "convert t.aof --recorded-path "}) {
        SCOPED_TRACE(args);
        const std::string longPath(256, 'p');
        const Outcome refused = run(args + (std::string(args).back() == ' ' ? longPath : ""));
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("--recorded-path"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(listing(), (Names{"t.aof", "out"}));
}

// --path-prefix-map makes what the records carry independent of where the
// build ran: outputs in two folders, by their full paths, come out as the
// same bytes, those of a conversion to "t.abs". The last mapping that
// matches is used; NEW may hold '='.
TEST_F(MarlockTool, PathPrefixMapMakesBuildsInOtherFoldersAgree) {
    put("t.aof", goodInput());
    for (const char* folder : {"b1", "b2"}) {
        SCOPED_TRACE(folder);
        makeDirectory(folder);
        const std::string full = dir_.file(folder);
        const Outcome r = run("convert -d " + full + " t.aof --path-prefix-map " + full +
                              DIR_SEPARATOR "=");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(contents(std::string(folder) + "/t.abs"), expectedT());
    }
    const struct {
        const char* maps;
        const char* recorded;
    } cases[] = {
        {"--path-prefix-map b1=x --path-prefix-map b1" DIR_SEPARATOR "=", "t.abs"},
        {"--path-prefix-map b1" DIR_SEPARATOR "= --path-prefix-map b1=x", "x" DIR_SEPARATOR "t.abs"},
        {"--path-prefix-map b1=a=b", "a=b" DIR_SEPARATOR "t.abs"},
        {"--path-prefix-map b2=x", "b1" DIR_SEPARATOR "t.abs"},
#if defined(_WIN32)
        // As Windows names files: without regard to case, '/' for '\'.
        {"--path-prefix-map B1/=", "t.abs"},
#else
        {"--path-prefix-map B1/=", "b1/t.abs"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maps);
        const Outcome r = run(std::string("convert -d b1 t.aof ") + c.maps);
        EXPECT_EQ(r.status, 0) << r.err;
        // As dump shows a name: a backslash escaped.
        std::string shown;
        for (const char* at = c.recorded; *at; ++at)
            shown += *at == '\\' ? std::string("\\\\") : std::string(1, *at);
        const Outcome dump = run("dump --type 0xFF b1" DIR_SEPARATOR "t.abs");
        EXPECT_NE(dump.out.find("    path \"" + shown + "\"\n"), std::string::npos) << dump.out;
    }
    const Outcome bad = run("convert t.aof --path-prefix-map b1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--path-prefix-map: b1 is not OLD=NEW"), std::string::npos) << bad.err;
}

// A path to record that is longer than a record holds is refused before
// anything of the batch is converted, naming the options that shorten it.
TEST_F(MarlockTool, APathTooLongToRecordStopsTheBatchBeforeItBegins) {
    put("a.aof", goodInput());
    put("t.aof", goodInput());
    makeDirectory("d");
    // "d/././.../a.abs": 257 characters for a short path to the folder.
    std::string folder = "d";
    for (int i = 0; i < 125; ++i)
        folder += DIR_SEPARATOR ".";
    Outcome r = run("convert -d " + folder + " a.aof t.aof");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "marlock: the path to record for a.aof, " + folder + DIR_SEPARATOR +
                         "a.abs, is longer than 255 bytes; --recorded-path or "
                         "--path-prefix-map OLD=NEW records a shorter one\n"
                         "Try 'marlock convert --help' for more information.\n");
    EXPECT_EQ(listing("d"), Names{});
    r = run("convert -d " + folder + " a.aof t.aof --path-prefix-map " + folder +
            DIR_SEPARATOR "=");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents("d/t.abs"), expectedT());
}

// "-" is standard input as a source, and with -o standard output as the
// destination, written directly without a temporary file.
TEST_F(MarlockTool, DashIsStandardInputAndOutput) {
    put("t.aof", goodInput());
    const std::string input = dir_.file("t.aof");
    // To standard output the records carry the name the output would have
    // had, or the one given.
    const Outcome toOut = run("convert t.aof -o -");
    EXPECT_EQ(toOut.status, 0) << toOut.err;
    EXPECT_EQ(Bytes(toOut.out.begin(), toOut.out.end()), expectedT());
    const Outcome through = run("convert - -o - --recorded-path t.abs", input);
    EXPECT_EQ(through.status, 0) << through.err;
    EXPECT_EQ(Bytes(through.out.begin(), through.out.end()), expectedT());
    const Outcome fromIn = run("convert - -o t.abs", input);
    EXPECT_EQ(fromIn.status, 0) << fromIn.err;
    EXPECT_EQ(contents("t.abs"), expectedT());
    EXPECT_EQ(listing(), (Names{"t.aof", "t.abs"}));
    // Standard input has no name to derive an output's from.
    for (const char* args : {"convert -", "convert - -d .", "convert - -o -"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args, input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("standard input"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run("convert -", dir_.file("t.abs")).err.find("not an AOMF"), std::string::npos);
}

// "--" ends the options wherever it stands.
TEST_F(MarlockTool, DoubleDashEndsTheOptions) {
    put("-b.aof", goodInput());
    put("t.aof", goodInput());
    const Outcome r = run("convert t.aof -- -b.aof");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(), (Names{"t.aof", "t.abs", "-b.aof", "-b.abs"}));
}

// Two inputs of one name would be written to one output, the second
// silently replacing the first: such a batch is refused before anything
// is converted, naming both inputs.
TEST_F(MarlockTool, TwoInputsForOneOutputAreRefused) {
    put("a/x.aof", goodInput());
    put("b/x.aof", goodInput());
    put("x.aof", goodInput());
    put("x.AOF", goodInput());
    makeDirectory("out");
    const struct {
        const char* args;
        const char* first;
        const char* second;
        const char* output;
    } cases[] = {
        {"convert -d out a/x.aof b/x.aof", "a/x.aof", "b/x.aof", "out" DIR_SEPARATOR "x.abs"},
        {"convert x.aof x.AOF", "x.aof", "x.AOF", "x.abs"},
        {"convert x.aof ./x.aof", "x.aof", "./x.aof", "./x.abs"},
#if !defined(_WIN32)
        // z.abs is a link to w.abs, which is not there yet.
        {"convert z.aof w.aof", "z.aof", "w.aof", "w.abs"},
#endif
    };
#if !defined(_WIN32)
    put("z.aof", goodInput());
    put("w.aof", goodInput());
    fs::create_symlink("w.abs", dir_.file("z.abs"));
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("marlock: ") + c.second + ": its output " + c.output +
                             " is also the output of " + c.first + "\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir_.file("out")));
#if defined(_WIN32)
    EXPECT_EQ(listing(), (Names{"a", "b", "out", "x.aof"})); // x.AOF is x.aof there
#else
    EXPECT_EQ(listing(), (Names{"a", "b", "out", "x.aof", "x.AOF", "z.aof", "w.aof", "z.abs"}));
#endif
}

// Faults of the source are named as such, before anything is written; a
// destination that is a directory is refused before the conversion.
TEST_F(MarlockTool, SaysWhichSideIsAtFault) {
    put("x.aof", goodInput());
    makeDirectory("out");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
#if !defined(_WIN32)
        {"convert x.aof/", "marlock: x.aof/: cannot open source: Not a directory\n"},
#endif
        {"convert out", "marlock: out: cannot open source: Is a directory\n"},
        {"convert x.aof -o out", "marlock: x.aof: cannot write destination out: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(listing(), (Names{"x.aof", "out"}));
    EXPECT_TRUE(fs::is_empty(dir_.file("out")));
}

// A destination name of up to 255 characters is written although the
// temporary name beside it would be longer. On Windows the whole path counts
// (259 characters for the system's 8-bit calls).
TEST_F(MarlockTool, LongestDestinationNamesAreWritten) {
    put("t.aof", goodInput());
#if defined(_WIN32)
    const std::size_t room = 259 - dir_.path().string().size() - 1;
    const std::size_t lengths[] = {room - 8, room - 7, room};
#else
    const std::size_t lengths[] = {247, 248, 251, 255};
#endif
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".abs";
        const Outcome r = run("convert t.aof -o " + name);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(exists(name));
        fs::remove(dir_.file(name));
    }
    EXPECT_EQ(listing(), (Names{"t.aof"}));
}

// A path longer than the system's 8-bit calls take (MAX_PATH on Windows) is
// converted, dumped and written as on every system; a recorded path that no
// record can hold is refused in the same words everywhere.
TEST_F(MarlockTool, LongPathsWorkAsOnEverySystem) {
    put("t.aof", goodInput());
    const std::string step(100, 'd');
    std::string deep = step;
    for (int level = 0; level < 3; ++level, deep += DIR_SEPARATOR + step) {
#if defined(_WIN32)
        // Made as the tool makes them, through the wide calls and \\?\.
        const std::string full = dir_.path().string() + "\\" + deep;
        const std::wstring wide(full.begin(), full.end());
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + wide).c_str(), nullptr));
#else
        fs::create_directory(dir_.file(deep));
#endif
    }
    deep.resize(deep.size() - step.size() - 1);
    const std::string out = deep + DIR_SEPARATOR "t.abs";
    Outcome r = run("convert t.aof -o " + out + " --recorded-path t.abs");
    EXPECT_EQ(r.status, 0) << r.err;
    r = run("dump " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("    path \"t.abs\""), std::string::npos);
    r = run("convert -o " + out + " - --recorded-path t.abs", dir_.file("t.aof"));
    EXPECT_EQ(r.status, 0) << r.err;
    r = run("convert t.aof -o " + deep + DIR_SEPARATOR "u.abs");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "marlock: the path to record for t.aof, " + deep + DIR_SEPARATOR +
                         "u.abs, is longer than 255 bytes; --recorded-path or "
                         "--path-prefix-map OLD=NEW records a shorter one\n"
                         "Try 'marlock convert --help' for more information.\n");
    // A name longer than any file system holds is too long, in Linux's words
    // everywhere.
    const std::string name = std::string(256, 'n') + ".abs";
    r = run("convert t.aof -o " + name + " --recorded-path t.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.aof: cannot write destination " + name + ": File name too long\n");
}

#if defined(_WIN32)
// Output to a pipe whose reader has gone ends quietly, with status 1, as on
// POSIX systems where SIGPIPE is ignored; the C run time says "Invalid
// argument" for such a write, which is not shown.
TEST_F(MarlockTool, OutputToAClosedPipeEndsQuietly) {
    Bytes code = aomf::fileStart();
    for (int i = 0; i < 4000; ++i)
        code = cat({code, aomf::code(1, 0x100u * i, Bytes(32, 0x5A))});
    put("long.aof", code);
    for (const char* args : {"convert -o - long.aof", "dump long.aof"}) {
        SCOPED_TRACE(args);
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE reading, writing;
        ASSERT_TRUE(CreatePipe(&reading, &writing, &inherited, 4096));
        SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
        const std::string err = dir_.file("err");
        HANDLE errFile = CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(reading); // the reader is gone before anything is written
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writing;
        startup.hStdError = errFile;
        std::string command = std::string("\"" MARLOCK_BINARY "\" ") + args;
        PROCESS_INFORMATION process{};
        const std::string directory = dir_.path().string();
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   directory.c_str(), &startup, &process));
        CloseHandle(writing);
        CloseHandle(errFile);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(status, 1u);
        EXPECT_EQ(readText(err), "");
    }
}

// Names in the system code page (here 1252), from end to end.
bool existsAnsi(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(MarlockTool, NamesOutsideAsciiAreTheSystemCodePages) {
    put("t.aof", goodInput());
    const std::string naive = "na\xEFve.abs"; // naïve
    const std::string folder = "\xC4rger";    // Ärger
    // Joined by hand: std::filesystem would take these names for UTF-8.
    const std::string base = dir_.path().string() + "\\";
    ASSERT_TRUE(CreateDirectoryA((base + folder).c_str(), nullptr));
    ASSERT_TRUE(CopyFileA((base + "t.aof").c_str(), (base + "\xE9t\xE9.aof").c_str(), TRUE));
    for (const char* args : {"convert t.aof -o na\xEFve.abs", "convert t.aof -d \xC4rger",
                             "convert \xE9t\xE9.aof"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(existsAnsi(base + naive));
    EXPECT_TRUE(existsAnsi(base + folder + "\\t.abs"));
    EXPECT_TRUE(existsAnsi(base + "\xE9t\xE9.abs"));
    // The records carry the name as given, byte for byte.
    std::FILE* out = std::fopen((base + naive).c_str(), "rb");
    ASSERT_NE(out, nullptr);
    unsigned char header[15] = {};
    std::fread(header, 1, sizeof header, out);
    std::fclose(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 6, 9), naive);
    // Nothing else is left: no temporary file under a garbled name.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((base + "*").c_str(), &found);
    std::set<std::string> names;
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
        names.insert(found.cFileName);
    FindClose(search);
    EXPECT_EQ(names, (Names{".", "..", "t.aof", naive, folder, "\xE9t\xE9.aof", "\xE9t\xE9.abs"}));
}

// Ctrl-C, Ctrl-Break or closing the console removes the temporary files of
// the conversions under way, although the conversions hold them open.
// (Wine delivers no console events to another process, so the handler is
// called here as the system would call it.)
TEST(InterruptHandler, RemovesTheTemporaryFilesThatTheConversionsHoldOpen) {
    // While a file is written over in place, the handler waits. (First:
    // once the handler has run, the process counts as ending.)
    {
        TempDir dir;
        const std::string path = dir.file("a.abs");
        cli::files::Temporary a(path, cli::files::status(path));
        ASSERT_TRUE(a.made());
        auto holdOff = std::make_unique<cli::InterruptionHeldOff>();
        std::future<BOOL> handled =
            std::async(std::launch::async, [] { return cli::endOnConsoleEvent(CTRL_C_EVENT); });
        EXPECT_EQ(handled.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        EXPECT_NE(GetFileAttributesA(a.path().c_str()), INVALID_FILE_ATTRIBUTES);
        holdOff.reset();
        ASSERT_EQ(handled.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_FALSE(handled.get());
        EXPECT_EQ(GetFileAttributesA(a.path().c_str()), INVALID_FILE_ATTRIBUTES);
    }
    for (DWORD event : {DWORD(CTRL_C_EVENT), DWORD(CTRL_BREAK_EVENT), DWORD(CTRL_CLOSE_EVENT)}) {
        SCOPED_TRACE(event);
        TempDir dir;
        const std::string first = dir.file("a.abs"), second = dir.file("b.abs");
        cli::files::Temporary a(first, cli::files::status(first));
        cli::files::Temporary b(second, cli::files::status(second));
        ASSERT_TRUE(a.made() && b.made());
        COutputStream outputA, outputB; // as the library writes the outputs
        ASSERT_TRUE(outputA.open(a.path()));
        ASSERT_TRUE(outputB.open(b.path()));
        EXPECT_FALSE(cli::endOnConsoleEvent(event)); // the system then ends the process
        outputA.close();
        outputB.close();
        EXPECT_EQ(GetFileAttributesA(a.path().c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA(b.path().c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// No shell expands wildcards on Windows; the tool does.
TEST_F(MarlockTool, ExpandsItsOwnWildcards) {
    put("a.aof", goodInput());
    put("b.aof", goodInput());
    Outcome r = run("convert *.aof");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(), (Names{"a.aof", "b.aof", "a.abs", "b.abs"}));
    // One that matches nothing names no file.
    r = run("convert zz*.aof");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: zz*.aof: cannot open source: No such file or directory\n");
}

// A name that the system's code page lacks characters for would reach the
// tool as another name ("cafe.aof" for "café" with a macron, "?" for an
// alpha): it is refused, and no other file is converted in its stead.
TEST_F(MarlockTool, NamesTheCodePageCannotHoldAreRefused) {
    put("cafe.aof", goodInput());
    for (const wchar_t* args : {L"convert caf\u0113.aof", L"convert \u03B1.aof",
                                L"convert cafe.aof -o \u03B1.abs"}) {
        SCOPED_TRACE(fs::path(args).string());
        const Outcome r = marlockWide(dir_.path(), args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(": has characters that code page 1252 cannot hold"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\nTry 'marlock convert --help'"), std::string::npos) << r.err;
    }
    EXPECT_EQ(listing(), (Names{"cafe.aof"}));
    // A wildcard that matches such a name: the same refusal, as the name
    // would reach the tool as "?.aof".
    const std::wstring alpha = (dir_.path() / L"\u03B1.aof").wstring();
    ASSERT_TRUE(CopyFileW((dir_.path() / L"cafe.aof").wstring().c_str(), alpha.c_str(), TRUE));
    for (const auto& [args, command] : {std::pair{L"convert *.aof", "convert"},
                                        std::pair{L"symbols ?.aof", "symbols"}}) {
        SCOPED_TRACE(command);
        const Outcome r = marlockWide(dir_.path(), args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "marlock: ?.aof: has characters that code page 1252 cannot hold; the "
                         "program would not get the name right\n"
                         "Try 'marlock " + std::string(command) + " --help' for more information.\n");
    }
    EXPECT_FALSE(fs::exists(dir_.path() / L"cafe.abs"));
}

// Names that leave no room in their component for the temporary name's
// eight characters (".NAME.NNNNNN" would pass 255): the temporary name is
// shortened. Whole paths stay within 259 characters, so the directory must
// be short: one at the root of a drive.
TEST_F(MarlockTool, LongNamesInAShortDirectory) {
    struct ShortDirectory {
        fs::path path = fs::temp_directory_path().root_path() /
                        ("m" + std::to_string(GetCurrentProcessId()));
        ShortDirectory() { fs::create_directory(path); }
        ~ShortDirectory() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } dir;
    support::writeFile((dir.path / "t.aof").string(), goodInput());
    const std::size_t room = 259 - dir.path.string().size() - 1;
    ASSERT_GE(room, 249u);
    for (std::size_t length : {std::size_t(248), room}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".abs";
        const Outcome r = clitest::marlock(dir.path, "convert t.aof -o " + name);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir.path / name));
        fs::remove(dir.path / name);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

#else
// A symbolic link stays a link: the file it points to is replaced, or, where
// that is no file but a pipe or a device, written in place.
TEST_F(MarlockTool, SymbolicLinkDestinationsStayLinks) {
    put("t.aof", goodInput());
    put("real.abs", Bytes{1, 2, 3});
    makeDirectory("sub");
    fs::create_symlink("real.abs", dir_.file("link.abs"));
    fs::create_symlink("../made.abs", dir_.file("sub/dangling.abs"));
    fs::create_symlink("/proc/self/fd/1", dir_.file("mystdout"));
    const Outcome toLink = run("convert t.aof -o link.abs --recorded-path t.abs");
    EXPECT_EQ(toLink.status, 0) << toLink.err;
    EXPECT_TRUE(fs::is_symlink(dir_.file("link.abs")));
    EXPECT_EQ(contents("real.abs"), expectedT());
    const Outcome dangling = run("convert t.aof -o sub/dangling.abs --recorded-path t.abs");
    EXPECT_EQ(dangling.status, 0) << dangling.err;
    EXPECT_TRUE(fs::is_symlink(dir_.file("sub/dangling.abs")));
    EXPECT_EQ(contents("made.abs"), expectedT());
    // Standard output here is a file of the test's: it receives the bytes.
    const Outcome toStdout = run("convert t.aof -o mystdout --recorded-path t.abs");
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_TRUE(fs::is_symlink(dir_.file("mystdout")));
    EXPECT_EQ(Bytes(toStdout.out.begin(), toStdout.out.end()), expectedT());
    EXPECT_EQ(listing(), (Names{"t.aof", "real.abs", "link.abs", "made.abs", "sub", "mystdout"}));
    EXPECT_EQ(listing("sub"), (Names{"dangling.abs"}));
}

// A replaced file keeps its permissions; a new one gets those of the umask.
TEST_F(MarlockTool, ReplacedFilesKeepTheirMode) {
    put("t.aof", goodInput());
    for (const auto& [name, mode] : {std::pair{"private.abs", 0600}, {"run.abs", 0755}}) {
        put(name, Bytes{1});
        fs::permissions(dir_.file(name), static_cast<fs::perms>(mode));
        EXPECT_EQ(run(std::string("convert t.aof -o ") + name).status, 0);
        EXPECT_EQ(static_cast<int>(fs::status(dir_.file(name)).permissions()), mode) << name;
        EXPECT_NE(contents(name), Bytes{1});
    }
    const Outcome fresh = run("convert t.aof");
    EXPECT_EQ(fresh.status, 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<int>(fs::status(dir_.file("t.abs")).permissions()), 0666 & ~mask);
}

// Ctrl-C, SIGTERM or SIGHUP in the middle of a conversion removes its
// temporary file, and the tool ends as the signal would have ended it: one
// conversion into a new file (which on Linux has no name until it is
// whole), one that would replace a file, and a batch of four at once that
// would replace theirs. Each source is a pipe that stops delivering after
// the file start record, so that the conversions are sure to be running.
TEST_F(MarlockTool, InterruptionRemovesTheTemporaryFiles) {
    TempDir scripts;
    const std::string script = scripts.file("interrupt.sh");
    // With job control, as in a terminal: background jobs would otherwise
    // start with SIGINT ignored, which the tool leaves so. The conversions
    // are under way once the tool holds as many outputs open as it makes:
    // files without a name, or hidden ones.
    std::ofstream(script) << "set -m\n"
                             "cd \"$1\"; shift; binary=$1 signal=$2 status=$3; shift 3\n"
                             "for n in \"$@\"; do\n"
                             "  mkfifo $n.aof || exit 1\n"
                             "  { printf '\\304\\011\\000\\005blink\\000\\000\\000'; sleep 20; } > $n.aof &\n"
                             "done\n"
                             "\"$binary\" convert -j $# ${@/%/.aof} & pid=$!\n"
                             "for i in $(seq 200); do\n"
                             "  [ $(ls -l /proc/$pid/fd | grep -o -e '#[0-9]* (deleted)' -e '/\\.[^/]*\\.abs\\.[^ ]*' | sort -u | wc -l) = $# ] && break\n"
                             "  sleep 0.05\n"
                             "done\n"
                             "kill -$signal $pid; wait $pid; echo $? > \"$status\"\n"
                             "for job in $(jobs -p); do kill -- -$job; done 2>/dev/null\n"
                             "rm -f ${@/%/.aof}\n";
    const struct {
        const char* signal;
        const char* status; // as a shell reports an end by signal N: 128 + N
    } cases[] = {{"INT", "130"},  {"TERM", "143"}, {"HUP", "129"},
                 {"QUIT", "131"}, {"USR1", "138"}, {"ALRM", "142"}};
    const struct {
        const char* label;
        const char* inputs;
        Names before; // what the folder holds, and holds after
    } batches[] = {
        {"new", "out", {}},
        {"replacing", "out", {"out.abs"}},
        {"four at once", "a b c d", {"a.abs", "b.abs", "c.abs", "d.abs"}},
    };
    for (const auto& batch : batches)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(batch.label) + ", " + c.signal);
            for (const std::string& name : batch.before)
                put(name, {0x01, 0x02});
            const std::string status = scripts.file("status");
            ASSERT_EQ(std::system(("bash '" + script + "' '" + dir_.path().string() +
                                   "' '" MARLOCK_BINARY "' " + c.signal + " '" + status + "' " +
                                   batch.inputs)
                                      .c_str()),
                      0);
            EXPECT_EQ(readText(status), std::string(c.status) + "\n");
            EXPECT_EQ(listing(), batch.before) << "a temporary file was left";
            for (const std::string& name : batch.before) {
                EXPECT_EQ(contents(name), (Bytes{0x01, 0x02}));
                fs::remove(dir_.file(name));
            }
        }
}

// A destination with other names is written over whole or not at all: an
// interruption while it is written waits until it is whole, and a disk
// without room for the new contents leaves the old.
TEST_F(MarlockTool, ADestinationWithOtherNamesIsWrittenOverWholeOrNotAtAll) {
    put("big.aof", bench::AomfGenerator(bench::Profile::Code, 7).file(48u << 20));
    ASSERT_EQ(run("convert big.aof -o whole.abs --recorded-path out.abs").status, 0);
    const Bytes whole = contents("whole.abs");
    const Bytes old{'O', 'L', 'D'};
    // The signal goes as soon as the tool has the destination open, which
    // it has only to write it over; a try that comes too late proves
    // nothing, and the tries go on until one comes in time.
    TempDir scripts;
    const std::string script = scripts.file("interrupt.sh");
    std::ofstream(script) << "cd \"$1\" || exit\n"
                             "\"$2\" convert big.aof -o out.abs & pid=$!\n"
                             "while kill -0 $pid 2>/dev/null; do\n"
                             "  ls -l /proc/$pid/fd 2>/dev/null | grep -q '/out.abs$' &&\n"
                             "    { kill -TERM $pid; break; }\n"
                             "done\n"
                             "wait $pid\n";
    const std::string command =
        "bash '" + script + "' '" + dir_.path().string() + "' '" MARLOCK_BINARY "'";
    int inTime = 0;
    for (int attempt = 0; attempt < 10 && inTime == 0; ++attempt) {
        put("out.abs", old);
        fs::create_hard_link(dir_.file("out.abs"), dir_.file("other.abs"));
        const int status = std::system(command.c_str());
        const Bytes now = contents("out.abs");
        EXPECT_TRUE(now == whole || now == old) << now.size() << " of " << whole.size() << " bytes";
        EXPECT_EQ(listing(), (Names{"big.aof", "whole.abs", "out.abs", "other.abs"}));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 143) {
            EXPECT_EQ(now, whole) << "interrupted while open for writing, yet not whole";
            ++inTime;
        }
        fs::remove(dir_.file("out.abs"));
        fs::remove(dir_.file("other.abs"));
    }
    EXPECT_EQ(inTime, 1) << "no signal came while the destination was written";

    // A disk of 1 MiB, where the conversion of 600 KiB fits once, beside
    // the old contents, but not twice.
    makeDirectory("small");
    const std::string small = dir_.file("small");
    if (std::system(("mount -t tmpfs -o size=1m tmpfs '" + small + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no file system of limited size can be mounted here";
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount '" + at + "'").c_str()); }
    } unmount{small};
    put("c.aof", bench::AomfGenerator(bench::Profile::Code, 3).file(600u << 10));
    put("small/out.abs", old);
    fs::create_hard_link(dir_.file("small/out.abs"), dir_.file("small/other.abs"));
    const Outcome r = run("convert c.aof -o small/out.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: c.aof: cannot write destination small/out.abs: No space left on "
                     "device\n");
    EXPECT_EQ(contents("small/out.abs"), old);
    EXPECT_EQ(listing("small"), (Names{"out.abs", "other.abs"}));
}

// A message clears the batch's progress line first, and a dumb terminal
// gets no escape sequences.
TEST_F(MarlockTool, MessagesClearTheProgressLine) {
    put("a.aof", goodInput());
    put("bad.aof", kNotAomf);
    for (const char* term : {"xterm", "dumb"}) {
        SCOPED_TRACE(term);
        // script(1) gives the tool a terminal and keeps what it shows.
        const std::string command = "cd '" + dir_.path().string() + "' && TERM=" + term +
                                    " script -qec \"'" MARLOCK_BINARY
                                    "' convert a.aof bad.aof\" typescript >/dev/null";
        std::system(command.c_str());
        const std::string shown = readText(dir_.file("typescript"));
        fs::remove(dir_.file("typescript"));
        const std::size_t message = shown.find("marlock: bad.aof: not an AOMF file");
        ASSERT_NE(message, std::string::npos) << shown;
        const std::string before = shown.substr(0, message);
        if (std::string(term) == "dumb") {
            EXPECT_EQ(shown.find('\033'), std::string::npos) << shown;
            EXPECT_EQ(before.back(), '\r') << before; // after blanks over the progress line
        } else {
            EXPECT_EQ(before.substr(before.size() - 4), "\r\033[K") << before;
        }
        EXPECT_NE(before.find("[2/2] bad.aof"), std::string::npos) << before;
    }
}

// A file size limit reached while the output is written ends the tool by
// SIGXFSZ, and the unfinished output goes with it.
TEST_F(MarlockTool, FileSizeLimitRemovesTheTemporaryFile) {
    put("big.aof", cat({aomf::fileStart(), aomf::moduleStart("m"),
                        aomf::code(0x1234, 0x00012345, Bytes(4000, 0x55)), aomf::moduleEnd()}));
    const std::string command = "cd '" + dir_.path().string() + "' && bash -c \"ulimit -f 1; exec '" +
                                MARLOCK_BINARY "' convert big.aof\" 2>/dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGXFSZ);
    EXPECT_EQ(listing(), (Names{"big.aof"}));
}

// Destinations that cannot be looked at or made are reported in the
// system's words, and nothing is replaced.
TEST_F(MarlockTool, DestinationsThatCannotBeMade) {
    put("t.aof", goodInput());
    fs::create_symlink("loop.abs", dir_.file("loop.abs"));
    const struct {
        const char* args;
        const char* err; // the whole message, or its start
    } cases[] = {
        {"convert t.aof -o loop.abs",
         "marlock: t.aof: cannot write destination loop.abs: Too many levels of symbolic links\n"},
        {"convert t.aof -o t.aof/t.abs",
         "marlock: t.aof: cannot write destination t.aof/t.abs: Not a directory\n"},
        // A directory in which no file may be made, for the superuser too.
        {"convert t.aof -o /sys/t.abs",
         "marlock: t.aof: cannot write destination /sys/t.abs: cannot make a file in /sys: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(fs::is_symlink(dir_.file("loop.abs")));
    EXPECT_EQ(listing(), (Names{"t.aof", "loop.abs"}));
}

// A closed standard stream, or standard input that is a directory, is
// reported before anything is written.
TEST_F(MarlockTool, StandardStreamsThatCannotBeUsed) {
    put("t.aof", goodInput());
    const struct {
        const char* args; // with redirections
        const char* err;
    } cases[] = {
        {"convert - -o t.abs <&-", "marlock: standard input: cannot open source: Bad file descriptor\n"},
        {"convert - -o t.abs </", "marlock: standard input: cannot open source: Is a directory\n"},
        {"convert t.aof -o - >&-",
         "marlock: t.aof: cannot write standard output: Bad file descriptor\n"},
    };
    TempDir capture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string err = capture.file("err");
        const int raw = std::system(("cd '" + dir_.path().string() + "' && '" MARLOCK_BINARY "' " +
                                     c.args + " 2>'" + err + "'")
                                        .c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_EQ(readText(err), c.err);
    }
    EXPECT_EQ(listing(), (Names{"t.aof"}));
}

// The superuser replacing another user's file leaves it that user's, with
// its set-user-ID bit, as a file written in place would stay.
TEST_F(MarlockTool, ReplacedFilesKeepTheirOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file away";
    put("t.aof", goodInput());
    put("t.abs", Bytes{1});
    ASSERT_EQ(chown(dir_.file("t.abs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(dir_.file("t.abs").c_str(), 04755), 0);
    const Outcome r = run("convert t.aof");
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat info;
    ASSERT_EQ(stat(dir_.file("t.abs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 04755u);
    EXPECT_EQ(contents("t.abs"), expectedT());
}

// A progress line wider than the terminal would wrap, and could not be
// cleared: it is cut to the terminal's width.
TEST_F(MarlockTool, ProgressLineFitsTheTerminal) {
    const std::string longName = std::string(100, 'n') + ".aof";
    put(longName, goodInput());
    put("bad.aof", kNotAomf);
    const std::string command = "cd '" + dir_.path().string() +
                                "' && TERM=xterm script -qec \"stty cols 40; '" MARLOCK_BINARY
                                "' convert " + longName + " bad.aof\" typescript >/dev/null";
    std::system(command.c_str());
    const std::string shown = readText(dir_.file("typescript"));
    const std::size_t start = shown.find("[1/2] ");
    ASSERT_NE(start, std::string::npos) << shown;
    const std::size_t end = shown.find('\r', start);
    EXPECT_EQ(shown.substr(start, end - start), "[1/2] " + std::string(33, 'n')) << shown;
}

// Help and the version that cannot be written are failures.
TEST_F(MarlockTool, HelpThatCannotBeWrittenFails) {
    for (const char* args : {"--help", "--version", "convert --help"}) {
        SCOPED_TRACE(args);
        TempDir capture;
        const std::string err = capture.file("err");
        const int raw = std::system(
            (std::string("'" MARLOCK_BINARY "' ") + args + " >/dev/full 2>'" + err + "'").c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_EQ(readText(err), "marlock: standard output: No space left on device\n");
    }
}

// A file name with a control character cannot break a message line.
TEST_F(MarlockTool, FileNamesInMessagesShowControlCharactersEscaped) {
    put("a\nb.aof", kNotAomf);
    const Outcome r = run("convert 'a\nb.aof'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("marlock: a\\nb.aof: not an AOMF file", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}
#endif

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
        {"convert a.aof -d missing", "missing: No such file or directory"},
        {"convert a.aof -d a.aof", "a.aof: Not a directory"},
        {"convert a.aof -o \"\"", "--output: an empty name names no file"},
        {"convert a.aof -d \"\"", "--directory: an empty name names no file"},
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

// Usage errors in the tool's own words, each with the help of the command
// the user was at.
TEST_F(MarlockTool, UsageErrorsInTheToolsOwnWords) {
    put("a.abs", expectedT());
    const struct {
        const char* args;
        const char* says;
        const char* command;
    } cases[] = {
        {"dump --bogus a.abs", "unknown option '--bogus'", "dump "},
        {"--bogus check a.abs", "unknown option '--bogus'", "check "},
        {"diff --limit abc a.abs a.abs",
         "--limit: abc is not a number of differences (0 to 1000000000)", "diff "},
        {"check --strict=yes a.abs", "--strict takes no value", "check "},
        {"check --strict=banana a.abs", "--strict takes no value", "check "},
        {"diff --ignore-path=1 a.abs a.abs", "--ignore-path takes no value", "diff "},
        {"symbols a.abs --sort", "--sort needs a value", "symbols "},
        {"convert \"\"", "convert: an empty name names no file", "convert "},
        {"dump a.abs \"\"", "dump: an empty name names no file", "dump "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "marlock: " + std::string(c.says) + "\nTry 'marlock " + c.command +
                             "--help' for more information.\n");
    }
    // No command, or one the tool does not know: the usage and the commands.
    const struct {
        const char* args;
        const char* says;
    } commandless[] = {{"", "name a command"},
                       {"-q", "name a command"},
                       {"frobnicate a.abs", "unknown command 'frobnicate'"},
                       {"--bogus", "unknown option '--bogus'"}};
    for (const auto& [args, says] : commandless) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        expectLinesInOrder(r.err, {std::string("marlock: ") + says,
                                   "Usage: marlock [-q|-v] COMMAND [OPTIONS] FILE...",
                                   "Commands:"});
        for (const char* command : {"convert", "dump", "check", "diff", "symbols", "map", "image"})
            EXPECT_NE(r.err.find("\n  " + std::string(command) + " "), std::string::npos);
    }
}

#if !defined(_WIN32)
// Binary output is not written to a terminal unless forced, as gzip does;
// text is. Standard output is made a terminal by script(1).
TEST_F(MarlockTool, BinaryOutputIsNotWrittenToATerminal) {
    put("a.aof", goodInput());
    const struct {
        const char* args;
        int status;
        const char* shows; // what the terminal shows, in part
    } cases[] = {
        {"convert -o - a.aof", 2, "standard output is a terminal, where an OMF XA file would be "
                                  "garbage (--force writes it there)"},
        {"image -O binary -o - a.aof", 2, "standard output is a terminal, where a binary image "
                                          "would be garbage (--force writes it there)"},
        {"image -O ihex -o - a.aof", 0, ":02234500AABB31"},
        {"convert --force -o - --recorded-path t.abs a.aof", 0, "From Raisonance AOMF format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const int status = shell(dir_.path(), std::string("script -qec \"'$marlock' ") +
                                                   c.args + "\" /dev/null > screen");
        EXPECT_EQ(status, c.status);
        EXPECT_NE(readText(dir_.file("screen")).find(c.shows), std::string::npos)
            << readText(dir_.file("screen"));
    }
}
#endif

// An option given twice takes its last value, as in GNU tools.
TEST_F(MarlockTool, TheLastOfARepeatedOptionWins) {
    put("a.aof", goodInput());
    Outcome r = run("convert a.aof -o first.abs -o t.abs --recorded-path x.abs "
                    "--recorded-path t.abs");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(contents("t.abs"), expectedT());
    EXPECT_FALSE(exists("first.abs"));
    // The code record's first word and address changed: two differences.
    put("b.abs", cat({kHeaderT, support::banner(), kModuleStartM,
                      withByte(withByte(kCode, 4, 0x35), 9, 0x46), kModuleEndM, kEndT}));
    r = run("diff --limit 5 --limit 1 t.abs b.abs");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not shown (--limit 1)"), std::string::npos) << r.out;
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
    EXPECT_EQ(r.out, "marlock " MARLOCK_VERSION "\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
