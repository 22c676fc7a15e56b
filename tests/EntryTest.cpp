// The library's entry: result codes, what the destination holds for each,
// the file header, banner and end records, the refusals that protect the
// source and the record buffer, one conversion at a time across threads,
// and the fatal internal errors that end the process.
#include "TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>


#include "InputReader.h"
#include "MessagePresenter.h"

namespace {

using aomf::Bytes;
using support::fs::exists;
using support::readFile;
using support::writeFile;

class EntryTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.file(name); }

    support::TempDir dir;
    const std::string source = dir.file("in.aof");
    const std::string destination = dir.file("out.abs");
};

// Runs the test's body inside a directory and goes back afterwards, so that
// a relative destination path (written into the records as passed) is short
// and known.
class InDirectory {
public:
    explicit InDirectory(const support::fs::path& dir) : previous_(support::fs::current_path()) {
        support::fs::current_path(dir);
    }
    ~InDirectory() { support::fs::current_path(previous_); }

private:
    support::fs::path previous_;
};

TEST_F(EntryTest, SmallestInputGivesHeaderBannerAndEnd) {
    const support::Converted c = support::convert(aomf::fileStart());
    EXPECT_EQ(c.report.result, CONVERT_OK);
    EXPECT_EQ(c.output, aomf::cat({support::kFileHeader, support::banner(), support::kFileEnd}));
}

// The one read past the end, of a missing last checksum, is not an error.
TEST_F(EntryTest, LastRecordWithoutItsChecksumConverts) {
    Bytes input = aomf::fileStart();
    input.pop_back();
    EXPECT_TRUE(support::convertOk(input).empty());
}

TEST_F(EntryTest, BannerRecordIsSixtyEightBytes) {
    const Bytes banner = support::banner();
    ASSERT_EQ(banner.size(), 68u);
    EXPECT_EQ(Bytes(banner.begin(), banner.begin() + 8),
              (Bytes{0x37, 0x41, 0x00, 0x01, 0x22, 0x02, 0x41, 0x3B}));
    EXPECT_EQ(banner.back(), 0x5A);
}

// fConvert writes the destination path into records 0xFF and 0x04 exactly
// as it was passed, relative here.
TEST_F(EntryTest, HeaderAndEndCarryTheDestinationAsPassed) {
    writeFile(source, aomf::fileStart());
    InDirectory inside(dir.path());
    ASSERT_EQ(fConvert("in.aof", "t.abs"), CONVERT_OK);
    const Bytes header = {0xFF, 0x09, 0x00, 0x01, 0x01, 0x05, 't', '.', 'a', 'b', 's', 0xE7};
    const Bytes end = {0x04, 0x07, 0x00, 0x05, 't', '.', 'a', 'b', 's', 0xE8};
    EXPECT_EQ(readFile(dir.file("t.abs")), aomf::cat({header, support::banner(), end}));
}

// The records converted before an unhandled record stay, those after it are
// not read, and the end record is still written.
TEST_F(EntryTest, UnhandledRecordStillEndsWithTheEndRecord) {
    const support::Converted c = support::convert(aomf::cat({
        aomf::fileStart(),
        aomf::code(0x1234, 0x00012345, {0xAA}),
        aomf::record(0x01, {0x00}),
        aomf::code(0x1234, 0x00012345, {0xBB}),
    }));
    EXPECT_EQ(c.report.result, CONVERT_UNHANDLED_RECORD);
    EXPECT_EQ(support::convertedRecords(c),
              (Bytes{0x06, 0x09, 0x00, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45, 0xAA, 0x6E}));
}

TEST_F(EntryTest, MissingSourceCreatesNothing) {
    EXPECT_EQ(fConvert(source.c_str(), destination.c_str()), CONVERT_CANNOT_OPEN_SOURCE);
    EXPECT_FALSE(exists(source));
    EXPECT_FALSE(exists(destination));
}

TEST_F(EntryTest, SourceThatIsADirectoryIsNotOpened) {
    EXPECT_EQ(fConvert(dir.path().string().c_str(), destination.c_str()),
              CONVERT_CANNOT_OPEN_SOURCE);
    EXPECT_FALSE(exists(destination));
}

TEST_F(EntryTest, EmptySourceEmptiesAnExistingDestination) {
    writeFile(source, {});
    writeFile(destination, {0x01, 0x02, 0x03});
    EXPECT_EQ(fConvert(source.c_str(), destination.c_str()), CONVERT_NOT_AOMF);
    ASSERT_TRUE(exists(destination));
    EXPECT_TRUE(readFile(destination).empty());
}

TEST_F(EntryTest, SourceNotStartingWithC4IsNotAomf) {
    for (std::uint8_t first : {0x00, 0xC5, 0x02}) {
        SCOPED_TRACE(int(first));
        writeFile(source, aomf::record(first, aomf::zeros(2)));
        EXPECT_EQ(fConvert(source.c_str(), destination.c_str()), CONVERT_NOT_AOMF);
        ASSERT_TRUE(exists(destination));
        EXPECT_TRUE(readFile(destination).empty());
    }
}

// Destinations that cannot be opened or cannot be named in the records:
// refused before anything is created, the source untouched.
TEST_F(EntryTest, UnusableDestinationsAreRefused) {
    const std::string base = dir.path().string() + "/";
    const std::string overlong = base + std::string(256 - base.size(), 'd');
    ASSERT_EQ(overlong.size(), 256u);
    support::fs::create_directory(path("sub"));
    const std::string cases[] = {
        base + "missing/out.abs",
        path("sub"), // a directory
        "",
        overlong,
    };
    const Bytes input = aomf::fileStart();
    writeFile(source, input);
    for (const std::string& target : cases) {
        SCOPED_TRACE(target);
        const bool existed = !target.empty() && exists(target);
        EXPECT_EQ(fConvert(source.c_str(), target.c_str()), CONVERT_CANNOT_OPEN_DESTINATION);
        EXPECT_EQ(readFile(source), input);
        EXPECT_EQ(!target.empty() && exists(target), existed);
    }
}

// 255 characters still fit the count byte of the path in records 0xFF and
// 0x04: length field 255 + 4 = 0x0103.
TEST_F(EntryTest, DestinationOf255CharactersIsWritten) {
    const std::string base = dir.path().string() + "/";
    const std::string target = base + std::string(255 - base.size(), 'd');
    writeFile(source, aomf::fileStart());
    ASSERT_EQ(fConvert(source.c_str(), target.c_str()), CONVERT_OK);
    const Bytes output = readFile(target);
    ASSERT_EQ(output.size(), (255u + 7u) + 68u + (255u + 5u));
    EXPECT_EQ(Bytes(output.begin(), output.begin() + 6),
              (Bytes{0xFF, 0x03, 0x01, 0x01, 0x01, 0xFF}));
}

TEST_F(EntryTest, SourcePathLongerThan259CharactersIsAccepted) {
    support::fs::path deep = dir.path();
    while (deep.string().size() <= 300)
        deep /= std::string(60, 's');
    support::fs::create_directories(deep);
    const std::string longSource = (deep / "in.aof").string();
    writeFile(longSource, aomf::cat({aomf::fileStart(), aomf::code(0, 0, {0x01})}));
    EXPECT_EQ(fConvert(longSource.c_str(), destination.c_str()), CONVERT_OK);
    const std::size_t n = destination.size();
    EXPECT_EQ(readFile(destination).size(), (n + 7) + 68 + 12 + (n + 5));
}

// Opening the destination would truncate it, so a destination that is the
// source, however it is spelt, is refused and the source survives.
TEST_F(EntryTest, DestinationThatIsTheSourceIsRefused) {
    support::fs::create_directory(path("sub"));
#if defined(_WIN32)
    // Symbolic links need a privilege on Windows that test runs lack; the
    // other spellings and the hard link are checked all the same.
    const bool symlinks = false;
#else
    const bool symlinks = true;
    support::fs::create_symlink(source, path("link.abs"));
#endif
    std::vector<std::string> cases = {
        source,
        dir.path().string() + "/./in.aof",
        dir.path().string() + "/sub/../in.aof",
        path("hard.abs"),
    };
    if (symlinks)
        cases.push_back(path("link.abs"));
    const Bytes input = aomf::cat({aomf::fileStart(), aomf::code(0, 0, {0x01})});
    writeFile(source, input);
    support::fs::create_hard_link(source, path("hard.abs"));
    for (const std::string& target : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(fConvert(source.c_str(), target.c_str()), CONVERT_CANNOT_OPEN_DESTINATION);
        EXPECT_EQ(readFile(source), input);
    }
    // The same through a symbolic link on the source side.
    if (symlinks) {
        EXPECT_EQ(fConvert(path("link.abs").c_str(), source.c_str()),
                  CONVERT_CANNOT_OPEN_DESTINATION);
        EXPECT_EQ(readFile(source), input);
    }
}

// A destination that takes nothing: the conversion cannot be reported as
// done.
TEST_F(EntryTest, WriteFailureIsNotOk) {
    if (!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    writeFile(source, aomf::fileStart());
    EXPECT_EQ(fConvert(source.c_str(), "/dev/full"), CONVERT_CANNOT_OPEN_DESTINATION);
}

// Type definitions use the library-wide type counter and member table;
// conversions from several threads must each see them as if alone. The
// input is long enough for unguarded conversions to overlap.
TEST_F(EntryTest, ConcurrentConversionsGiveIdenticalOutputs) {
    Bytes input = aomf::cat({
        aomf::fileStart(),
        aomf::memberList({aomf::member(0x03, 0x00100000, "a")}),
        aomf::namedWithMembers(0x00200000, "E"),
        aomf::typeWithParameters(0x02, 0x11, 0x22),
    });
    for (int i = 0; i < 3000; ++i)
        input = aomf::cat({input, aomf::typeWithParameters(0x02, 0x11, 0x22)});
    writeFile(source, input);
    // Index 0xFFFE (the member list used up 0xFFFF), one member; then
    // index 0xFFFD, and downward from there.
    const Bytes firstRecords = {
        0x20, 0x12, 0x00, 0x10, 0x06, 0xFE, 0xFF, 0x00, 0x20, 0x02, 0x01, 0x01, 0x45,
        0x04, 0x02, 0x00, 0x00, 0x10, 0x01, 0x61, 0x26,
        0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFD, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00, 0x04,
        0x01, 0x00, 0x11, 0x22, 0x83,
        0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFC, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00, 0x04,
        0x01, 0x00, 0x11, 0x22, 0x82,
    };
    constexpr int kThreads = 4;
    constexpr int kRounds = 20;
    // Every destination path has the same length, so the records sit at the
    // same offsets in every output.
    const auto target = [&](int t, int i) {
        return path("out-" + std::to_string(t) + "-" + std::to_string(10 + i) + ".abs");
    };
    unsigned results[kThreads][kRounds];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                results[t][i] = fConvert(source.c_str(), target(t, i).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::size_t n = target(0, 0).size();
    const auto records = [&](const Bytes& output) {
        return Bytes(output.begin() + (n + 7) + 68, output.end() - (n + 5));
    };
    const Bytes first = readFile(target(0, 0));
    ASSERT_EQ(first.size(), (n + 7) + 68 + 21 + 3001 * 18 + (n + 5));
    const Bytes expected = records(first);
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + firstRecords.size()), firstRecords);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i) {
            SCOPED_TRACE(target(t, i));
            EXPECT_EQ(results[t][i], CONVERT_OK);
            const Bytes output = readFile(target(t, i));
            ASSERT_EQ(output.size(), first.size());
            EXPECT_TRUE(records(output) == expected) << "output differs from the first one";
        }
}

// Internal errors end the process through fConvert with exit status 1 and
// exactly one line on standard error.
struct FatalCase {
    const char* name;
    Bytes input;
    const char* message;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalErrorTest : public EntryTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalErrorTest, EndsTheProcessWithItsMessage) {
    writeFile(source, aomf::cat({aomf::fileStart(), GetParam().input}));
    EXPECT_EXIT(fConvert(source.c_str(), destination.c_str()), ::testing::ExitedWithCode(1),
                std::string("^") + GetParam().message + "\n$");
}

// A record 0x32 that claims four bytes of content but is cut after one.
const Bytes kCutShort = {0x32, 0x05, 0x00, 0x01};

INSTANTIATE_TEST_SUITE_P(
    Entry, FatalErrorTest,
    ::testing::Values(
        FatalCase{"CodeWithoutCode", aomf::code(0x1234, 0, {}),
                  "Internal error 1: code convertion!"},
        FatalCase{"RecordCutShort", kCutShort, "Internal error 2: file reading!"},
        FatalCase{"UntranslatableType",
                  aomf::symbols(0x00, aomf::namedSymbol(0x00, 0, 0x09, "x")),
                  "Internal error 3: type convertion!"},
        FatalCase{"UntranslatableTypeAbove0x0B",
                  aomf::symbols(0x00, aomf::namedSymbol(0x0000, 0, 0x000C, "x")),
                  "Internal error 3: type convertion!"},
        FatalCase{"TypeDefinitionKind24", aomf::typeDefinition(0x24, {}),
                  "Internal error 4: type definition!"},
        FatalCase{"SymbolKind02", aomf::symbols(0x02, {}),
                  "Internal error 5: symbol description!"},
        FatalCase{"UntranslatableSpace",
                  aomf::symbols(0x00, aomf::namedSymbol(0x01, 0, 0x00, "x")),
                  "Internal error 6: space translation!"},
        // Space 0x15 with a valid type: the space is what fails.
        FatalCase{"UntranslatableSpaceWithAValidType",
                  aomf::symbols(0x01, aomf::namedSymbol(0x0015, 0, 0x0002, "x")),
                  "Internal error 6: space translation!"}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

// After an internal error the destination keeps the records finished before
// it, and no end record.
TEST_F(EntryTest, FatalErrorLeavesTheFinishedRecordsOnly) {
    writeFile(source, aomf::cat({aomf::fileStart(), aomf::code(0, 0, {0x01}),
                                 aomf::code(0x1234, 0, {})}));
    EXPECT_EXIT(fConvert(source.c_str(), destination.c_str()), ::testing::ExitedWithCode(1),
                "^Internal error 1: code convertion!\n$");
    const Bytes output = readFile(destination);
    const std::size_t head = (destination.size() + 7) + 68;
    ASSERT_EQ(output.size(), head + 12);
    EXPECT_EQ(Bytes(output.begin() + head, output.end()),
              (Bytes{0x06, 0x09, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x16}));
}

// A program with windows installs its own presenter; the message goes there
// instead of to standard error, and the process still ends with status 1.
TEST_F(EntryTest, FatalErrorGoesThroughAnInstalledPresenter) {
    writeFile(source, aomf::cat({aomf::fileStart(), aomf::code(0x1234, 0, {})}));
    const auto convertWithPresenter = [&] {
        platform::setMessagePresenter(
            [](const char* text) { std::fprintf(stderr, "[box] %s\n", text); });
        fConvert(source.c_str(), destination.c_str());
    };
    EXPECT_EXIT(convertWithPresenter(), ::testing::ExitedWithCode(1),
                "^\\[box\\] Internal error 1: code convertion!\n$");
}

// The reader's failure reaches the internal entry as a value, not an exit.
TEST_F(EntryTest, InternalEntryReportsTheReadFailure) {
    support::expectInternalError(aomf::cat({aomf::fileStart(), kCutShort}),
                                 marlock::InternalError::FileReading);
}

// A pipe cannot go back. The look-ahead after a module start reads the next
// record and returns to where it began; where it crosses from one block of
// the reader into the next, the bytes before are kept, and a pipe converts
// to the same bytes as a file. The first module start ends 10 bytes before
// the first block's end; the second 6 bytes before the second block's end,
// followed by a 0xC8 record of the largest length.
TEST_F(EntryTest, SourceThatCannotGoBackConvertsLikeAFile) {
    const std::size_t block = CInputReader::kBlockSize;
    const Bytes attribute1 = aomf::record(0xC8, Bytes(20, '0'));  // 24 bytes
    const Bytes attribute2 = aomf::record(0xC8, Bytes(65534, '1')); // length 65535
    const auto filler = [](std::size_t bytes) { return aomf::passedOver(0x32, bytes - 4); };
    const Bytes input = aomf::cat({aomf::fileStart(), filler(block - 28), aomf::moduleStart("m"),
                                   attribute1, aomf::moduleEnd(), filler(block - 31),
                                   aomf::moduleStart("m"), attribute2, aomf::moduleEnd()});
    ASSERT_EQ(input.size(), 12 + (block - 28) + 6 + 24 + 5 + (block - 31) + 6 + 65538 + 5);
    writeFile(source, input);
    ASSERT_EQ(marlock::convertFile(source, "C:\\t.abs", destination).result, CONVERT_OK);
    const Bytes fromFile = readFile(destination);

    support::Pipe pipe(input);
    marlock::ConversionFiles files;
    files.sourceStream = pipe.reading();
    files.recordedPath = "C:\\t.abs";
    files.output = path("piped.abs");
    const marlock::ConversionReport report = marlock::convert(files);
    EXPECT_FALSE(report.error.has_value());
    EXPECT_EQ(report.result, CONVERT_OK);
    EXPECT_EQ(readFile(path("piped.abs")), fromFile);
    // The second module carries attribute 2, from its 0xC8 record.
    const Bytes moduleStartM = {0x0A, 0x06, 0x00, 0x02, 0x00, 0x02, 0x01, 0x6D, 0x82};
    EXPECT_NE(std::search(fromFile.begin(), fromFile.end(), moduleStartM.begin(),
                          moduleStartM.end()),
              fromFile.end());
}

// A stream of the caller's is written and left open, so that more can
// follow on it (standard output).
TEST_F(EntryTest, OutputStreamIsWrittenAndLeftOpen) {
    writeFile(source, aomf::cat({aomf::fileStart(), aomf::moduleStart("m"), aomf::moduleEnd()}));
    std::FILE* stream = std::fopen(destination.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    marlock::ConversionFiles files;
    files.source = source;
    files.recordedPath = "C:\\t.abs";
    files.outputStream = stream;
    EXPECT_EQ(marlock::convert(files).result, CONVERT_OK);
    EXPECT_EQ(std::fputc('!', stream), '!'); // still open
    EXPECT_EQ(std::fclose(stream), 0);
    const Bytes out = readFile(destination);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), 0xFF);
    EXPECT_EQ(out.back(), '!');
}

} // namespace
