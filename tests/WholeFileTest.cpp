// Whole files: two modules, each with code, scopes, symbols of every kind and
// type definitions of every kind, converted into an .abs file whose every
// byte is stated here. And the example file kept in examples/.
#include "TestSupport.h"

#include <string>

#include "Conversion.h"
#include "InputReader.h"
#include "Marlock.h"

namespace {

using namespace aomf;
using support::Bytes;

// Module MAIN (attribute 1) and module DELAY (attribute 2). Type codes 0x80
// and up refer to the definitions of their own module: the k-th record 0x76
// of a module defines 0x80 + k.
Bytes twoModules() {
    return cat({
        fileStart(),
        moduleStart("MAIN"),
        moduleAttribute('0'),
        code(0x0001, 0x00000000, {0x99, 0x08, 0x00, 0x00, 0x90, 0x10, 0x08, 0x00, 0xD6, 0x80}),
        scopeOpen("main"),
        symbols(0x00, cat({namedSymbol(0x0007, 0x00000000, 0x0000, "?main"),
                           namedSymbol(0x0004, 0x00000400, 0x0084, "counter")})),
        symbols(0x01, namedSymbol(0x000E, 0x00000390, 0x0001, "_LED"), 0x75),
        symbols(0x03, numberedBody(cat({numberedSymbol(10, 0x00000000),
                                        numberedSymbol(11, 0x00000004),
                                        numberedSymbol(12, 0x00000008)}))),
        spaceTyped(0x0004, 0x0003, 0x02),                                       // 0x80
        memberList({member(0x0003, 0x00000000, "on"),                           // 0x81
                    member(0x0005, 0x00020000, "period")}),
        typeWithMembers(0x0001, 0x0000),                                        // 0x82
        memberList({member(0x0003, 0x00000000, "OFF"),                          // 0x83
                    member(0x0003, 0x00010000, "ON")}),
        namedWithMembers(0x00020000, "state"),                                  // 0x84
        valueChain(0x0003, {0x00040000, 0x00020000}),                           // 0x85
        typeWithParameters(0x0085, 0x01, 0x00),                                 // 0x86
        scopeClose(),
        passedOver(0x9A, 4),
        moduleEnd(),

        moduleStart("DELAY"),
        moduleAttribute('1'),
        passedOver(0x42, 2),
        code(0x0001, 0x00000100, {0x00, 0x00, 0xA8, 0x10, 0xD6, 0x80}),
        scopeOpen("0"),
        symbols(0x00, cat({namedSymbol(0x0007, 0x00000100, 0x0000, "_delay"),
                           namedSymbol(0x0005, 0x00000010, 0x0083, "?count")}), 0x75),
        symbols(0x01, namedSymbol(0x0003, 0x00000012, 0x0004, "ticks")),
        symbols(0x03, numberedBody(cat({numberedSymbol(5, 0x00000100),
                                        numberedSymbol(6, 0x00000102)})), 0x75),
        valueChain(0x0007, {0x00100000}),                                       // 0x80
        typeWithParameters(0x0080, 0x02, 0x01),                                 // 0x81
        memberList({member(0x0002, 0x00000000, "lo"),                           // 0x82
                    member(0x0002, 0x00010000, "hi")}),
        namedWithMembers(0x00020000, "word"),                                   // 0x83
        typeWithMembers(0x0002, 0x000B),                                        // 0x84
        spaceTyped(0x0002, 0x0081, 0x02),                                       // 0x85
        scopeClose(),
        passedOver(0x9C, 1),
        passedOver(0x32, 3),
        moduleEnd(),
    });
}

// Everything between the banner and the end record, record by record.
const Bytes kTwoModulesRecords = {
    // MAIN: scope kind 0, attribute 1.
    0x0A, 0x09, 0x00, 0x02, 0x00, 0x01, 0x04, 'M', 'A', 'I', 'N', 0x3F,
    // Code at 0x00000000.
    0x06, 0x12, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x99, 0x08, 0x00, 0x00,
    0x90, 0x10, 0x08, 0x00, 0xD6, 0x80, 0xBE,
    // Scope "main" opens: kind 1.
    0x0A, 0x09, 0x00, 0x02, 0x01, 0x01, 0x04, 'm', 'a', 'i', 'n', 0xC0,
    // Kind 0x00: space 0x07 -> 0x01, 0x04 -> 0x03; type 0x84 -> 0xFFFB.
    0x12, 0x24, 0x00, 0x00, 0x09,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, '_', 'm', 'a', 'i', 'n',
    0x00, 0x00, 0x03, 0x00, 0x00, 0x04, 0x00, 0xFB, 0xFF,
    0x08, '_', 'c', 'o', 'u', 'n', 't', 'e', 'r', 0xB1,
    // Kind 0x01 from a record 0x75: space 0x0E -> 0x20; type 0x01 -> 0x000A.
    0x12, 0x11, 0x00, 0x01, 0x09,
    0x00, 0x00, 0x20, 0x00, 0x00, 0x03, 0x90, 0x0A, 0x00, 0x04, '_', 'L', 'E', 'D', 0x22,
    // Kind 0x03: lines 10, 11, 12.
    0x12, 0x21, 0x00, 0x03, 0x0A,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x0B, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x00, 0x6D,
    // 0x80, kind 0x21: 0xFFFF, space 0x03, type 0x0002.
    0x20, 0x10, 0x00, 0x0E, 0x06, 0xFF, 0xFF, 0x02, 0x00, 0x01, 0x01, 0x00, 0x05, 0x03,
    0x02, 0x00, 0x02, 0x00, 0x52,
    // 0x81, kind 0x20: nothing. 0x82, kind 0x23: 0xFFFD, two pairs.
    0x20, 0x1C, 0x00, 0x1A, 0x06, 0xFD, 0xFF, 0x00, 0x00, 0x05, 0x03, 0x00, 0x02, 0x0A,
    0x00, 0x00, 0x02, 0x00, 0x02, 'o', 'n', 0x04, 0x00, 0x06, 'p', 'e', 'r', 'i', 'o', 'd',
    0xDA,
    // 0x83, kind 0x20: nothing. 0x84, kind 0x25: 0xFFFB, two groups.
    0x20, 0x20, 0x00, 0x1E, 0x06, 0xFB, 0xFF, 0x00, 0x02, 0x02, 0x02, 0x05,
    's', 't', 'a', 't', 'e',
    0x04, 0x02, 0x00, 0x00, 0x00, 0x03, 'O', 'F', 'F',
    0x04, 0x02, 0x00, 0x00, 0x01, 0x02, 'O', 'N', 0x14,
    // 0x85, kind 0x22 of two values: S + 100 = 0xE9 (0xFF96) carries the
    // second value, then S (0xFFFA) carries the first and refers to 0xFF96.
    0x20, 0x0D, 0x00, 0x0B, 0x06, 0x96, 0xFF, 0x00, 0x02, 0x06, 0x01, 0x00, 0x02, 0x02,
    0x00, 0xE0,
    0x20, 0x0D, 0x00, 0x0B, 0x06, 0xFA, 0xFF, 0x00, 0x04, 0x06, 0x01, 0x00, 0x02, 0x96,
    0xFF, 0xD9,
    // 0x86, kind 0x26: 0xFFF9, referring to 0x85 (0xFFFA).
    0x20, 0x0F, 0x00, 0x0D, 0x06, 0xF9, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00, 0x04, 0xFA,
    0xFF, 0x01, 0x00, 0x45,
    // Scope "main" closes: kind 4. Module end: kind 3.
    0x0A, 0x09, 0x00, 0x02, 0x04, 0x01, 0x04, 'm', 'a', 'i', 'n', 0xC3,
    0x0A, 0x09, 0x00, 0x02, 0x03, 0x01, 0x04, 'M', 'A', 'I', 'N', 0x42,

    // DELAY: scope kind 0, attribute 2.
    0x0A, 0x0A, 0x00, 0x02, 0x00, 0x02, 0x05, 'D', 'E', 'L', 'A', 'Y', 0x8C,
    // Code at 0x00000100.
    0x06, 0x0E, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA8, 0x10,
    0xD6, 0x80, 0x2A,
    // Scope "0" opens: kind 2.
    0x0A, 0x06, 0x00, 0x02, 0x02, 0x02, 0x01, '0', 0x47,
    // Kind 0x00 from a record 0x75: space 0x05 -> 0x00; type 0x83 -> 0xFFFC.
    0x12, 0x23, 0x00, 0x00, 0x09,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, '_', 'd', 'e', 'l', 'a', 'y',
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xFC, 0xFF, 0x06, '_', 'c', 'o', 'u', 'n', 't',
    0x4D,
    // Kind 0x01: space 0x03 -> 0x01; type 0x04 -> 0x0003.
    0x12, 0x13, 0x00, 0x01, 0x09,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x12, 0x03, 0x00, 0x06, '_', 't', 'i', 'c', 'k', 's',
    0xC8,
    // Kind 0x03 from a record 0x75: lines 5, 6.
    0x12, 0x17, 0x00, 0x03, 0x0A,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x06, 0x00, 0x00, 0x00, 0x45,
    // Numbering starts again. 0x80, kind 0x22 of one value: 0xFFFF.
    0x20, 0x0D, 0x00, 0x0B, 0x06, 0xFF, 0xFF, 0x00, 0x10, 0x06, 0x01, 0x00, 0x02, 0x06,
    0x00, 0x5B,
    // 0x81, kind 0x26: 0xFFFE, referring to 0x80 (0xFFFF).
    0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFE, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00, 0x04, 0xFF,
    0xFF, 0x02, 0x01, 0x51,
    // 0x82, kind 0x20: nothing. 0x83, kind 0x25: 0xFFFC, two groups.
    0x20, 0x1E, 0x00, 0x1C, 0x06, 0xFC, 0xFF, 0x00, 0x02, 0x02, 0x02, 0x04,
    'w', 'o', 'r', 'd',
    0x04, 0x01, 0x00, 0x00, 0x00, 0x02, 'l', 'o',
    0x04, 0x01, 0x00, 0x00, 0x01, 0x02, 'h', 'i', 0xDC,
    // 0x84, kind 0x23 with list code 11 and no list left: 0xFFFB, count 01.
    0x20, 0x0E, 0x00, 0x0C, 0x06, 0xFB, 0xFF, 0x00, 0x00, 0x05, 0x01, 0x00, 0x02, 0x01,
    0x00, 0x00, 0x43,
    // 0x85, kind 0x21: 0xFFFA, space 0x01, referring to 0x81 (0xFFFE).
    0x20, 0x10, 0x00, 0x0E, 0x06, 0xFA, 0xFF, 0x02, 0x00, 0x01, 0x01, 0x00, 0x05, 0x01,
    0x02, 0x00, 0xFE, 0xFF, 0x46,
    // Scope "0" closes: kind 5. Module end: kind 3.
    0x0A, 0x06, 0x00, 0x02, 0x05, 0x02, 0x01, '0', 0x4A,
    0x0A, 0x0A, 0x00, 0x02, 0x03, 0x02, 0x05, 'D', 'E', 'L', 'A', 'Y', 0x8F,
};

TEST(WholeFile, TwoModulesConvertByteForByte) {
    support::Converted c = support::convert(twoModules());
    ASSERT_FALSE(c.report.error.has_value()) << marlock::internalErrorMessage(*c.report.error);
    EXPECT_EQ(c.report.result, CONVERT_OK);
    EXPECT_EQ(c.output, cat({support::kFileHeader, support::banner(), kTwoModulesRecords,
                             support::kFileEnd}));
}

// A conversion that ends inside a module, with a member list not yet
// consumed and two type codes used, leaves nothing behind for the next one.
TEST(WholeFile, NothingCarriesOverFromAnUnfinishedConversion) {
    support::convertOk(cat({fileStart(), moduleStart("CUT"),
                            memberList({member(0x0002, 0x00000000, "left")}),
                            spaceTyped(0x0002, 0x0002, 0x01)}));
    EXPECT_EQ(support::convertOk(twoModules()), kTwoModulesRecords);
}

#ifdef MARLOCK_EXAMPLE_AOF
// The example kept in examples/ converts through the library's export.
// (That the file is what examples/generate_example writes is checked by the
// CTest test example_is_current.)
TEST(ExampleFile, ConvertsCompletely) {
    const Bytes example = support::readFile(MARLOCK_EXAMPLE_AOF);
    ASSERT_FALSE(example.empty()) << MARLOCK_EXAMPLE_AOF;
    EXPECT_EQ(example.front(), 0xC4);

    support::TempDir dir;
    const std::string destination = dir.file("blink.abs");
    EXPECT_EQ(fConvert(MARLOCK_EXAMPLE_AOF, destination.c_str()), CONVERT_OK);
    const Bytes output = support::readFile(destination);
    const Bytes banner = support::banner();
    ASSERT_GT(output.size(), banner.size());
    EXPECT_EQ(output[0], 0xFF);

    // Through the internal entry: the same, with nothing left over.
    support::Converted c = support::convert(example);
    EXPECT_FALSE(c.report.error.has_value());
    EXPECT_EQ(c.report.result, CONVERT_OK);
    EXPECT_FALSE(support::convertedRecords(c).empty());
}
#endif


// Where a record lies whole in the reader's block, its entries are read
// where they lie; where it runs across the block's end, field by field. Both
// ways must give the same bytes for every record kind: each case's records
// are converted from inside the block, then through a pipe (read a block at
// a time) from every offset that puts the block's end inside them, type
// byte and length included.
struct SplitCase {
    const char* name;
    Bytes records;
};

class FastAndExactPaths : public ::testing::TestWithParam<SplitCase> {};

Bytes convertedFromPipe(const Bytes& input) {
    support::TempDir dir;
    support::Pipe pipe(input);
    marlock::ConversionFiles files;
    files.sourceStream = pipe.reading();
    files.recordedPath = support::kDestination;
    files.output = dir.file("out.abs");
    support::Converted c;
    c.report = marlock::convert(files);
    c.output = support::readFile(files.output);
    EXPECT_FALSE(c.report.error.has_value());
    EXPECT_EQ(c.report.result, CONVERT_OK);
    return support::convertedRecords(c);
}

TEST_P(FastAndExactPaths, AgreeWhereverTheBlockEnds) {
    const Bytes& records = GetParam().records;
    const Bytes head = cat({fileStart(), moduleStart("M")});
    const Bytes whole = support::convertOk(cat({head, records, moduleEnd()}));
    ASSERT_FALSE(whole.empty());
    const std::size_t block = CInputReader::kBlockSize;
    for (std::size_t before = 1; before < records.size(); ++before) {
        const Bytes input =
            cat({head, filler(block - head.size() - before), records, moduleEnd()});
        ASSERT_EQ(convertedFromPipe(input), whole)
            << "the records begin " << before << " bytes before the block's end";
    }
}

const Bytes kMembers = memberList({member(0x0003, 0x12340001, "on"),
                                   member(0x0005, 0x56780002, "period"),
                                   member(0x0081, 0x9ABC0003, "a_member_with_a_longer_name")});

// Names about the lengths where the name scan and copy change their method
// (32 characters), names cut by a NUL early, at the 32nd character and past
// it, the longest, and names of no character.
const std::string kCutEarly("cut\0after_the_nul", 17);
const std::string kCutAt32 = std::string(31, 'n') + '\0';
const std::string kCutLate = std::string(40, 'n') + '\0' + std::string(15, 't');
const Bytes kLongAndCutMembers =
    memberList({member(0x0003, 0x00010001, std::string(32, 'a')),
                member(0x0004, 0x00020002, std::string(33, 'b')),
                member(0x0005, 0x00030003, kCutEarly), member(0x0005, 0x00030003, kCutAt32),
                member(0x0006, 0x00040004, kCutLate),
                member(0x0007, 0x00050005, std::string(255, 'z'))});
const Bytes kLongAndCutSymbols =
    cat({namedSymbol(0x0004, 0x00000010, 0x0003, "?" + std::string(32, 'q')),
         namedSymbol(0x0004, 0x00000020, 0x0003, std::string(33, 's')),
         namedSymbol(0x0004, 0x00000030, 0x0003, kCutEarly),
         namedSymbol(0x0004, 0x00000038, 0x0003, kCutAt32),
         namedSymbol(0x0004, 0x00000040, 0x0003, kCutLate),
         namedSymbol(0x0004, 0x00000050, 0x0003, "_" + std::string(254, 'u')),
         namedSymbol(0x0004, 0x00000060, 0x0003, std::string("\0?", 2)),
         namedSymbol(0x0004, 0x00000070, 0x0003, "")});

INSTANTIATE_TEST_SUITE_P(
    EveryRecordKind, FastAndExactPaths,
    ::testing::Values(
        SplitCase{"code", code(0x1234, 0x00000100, Bytes{0x99, 0x08, 0x00, 0x00, 0x90, 0x10,
                                                         0x08, 0x00, 0xD6, 0x80, 0xA8, 0x10})},
        SplitCase{"named", symbols(0x00, cat({namedSymbol(0x0007, 0x00000100, 0x0000, "?main"),
                                              namedSymbol(0x0004, 0x00000400, 0x0084, "c"),
                                              namedSymbol(0x0005, 0x00000010, 0x0003,
                                                          "a_rather_long_symbol_name")}))},
        SplitCase{"named_0x75", symbols(0x01, cat({namedSymbol(0x000E, 0x00000390, 0x0001, "_LED"),
                                                   namedSymbol(0x0003, 0x00000012, 0x0004,
                                                               "ticks")}),
                                        0x75)},
        SplitCase{"numbered", symbols(0x03, numberedBody(cat({numberedSymbol(10, 0x00000000),
                                                              numberedSymbol(11, 0x00000004),
                                                              numberedSymbol(12, 0x00000008)})))},
        SplitCase{"members_0x23", cat({kMembers, typeWithMembers(0x0001, 0x0000)})},
        SplitCase{"members_0x25", cat({kMembers, namedWithMembers(0x00020000, "state")})},
        SplitCase{"long_and_cut_member_names_0x23",
                  cat({kLongAndCutMembers, typeWithMembers(0x0001, 0x0000)})},
        SplitCase{"long_and_cut_member_names_0x25",
                  cat({kLongAndCutMembers, namedWithMembers(0x00020000, "state")})},
        SplitCase{"long_and_cut_symbol_names", symbols(0x00, kLongAndCutSymbols)},
        SplitCase{"space_typed", spaceTyped(0x0004, 0x0003, 0x02)},
        SplitCase{"value_chain", valueChain(0x0003, {0x00040000, 0x00020000, 0x00010000})},
        SplitCase{"parameters", cat({valueChain(0x0003, {0x00040000}),
                                     typeWithParameters(0x0080, 0x01, 0x00)})},
        SplitCase{"scopes", cat({scopeOpen("main"), scopeClose()})}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

} // namespace
