// Symbol records 0x72 and 0x75 become output record 0x12. Expected records
// are written out byte by byte; their checksums are the plain byte sums.
#include "TestSupport.h"

#include <cctype>
#include <string>
#include <vector>

#include "Converter.h"
#include "Marlock.h"

namespace {

using aomf::Bytes;
using aomf::byte;
using aomf::cat;
using aomf::dwordBE;
using aomf::name;
using aomf::namedSymbol;
using aomf::numberedBody;
using aomf::numberedSymbol;
using aomf::symbols;
using aomf::wordLE;
using aomf::zeros;
using marlock::InternalError;

// A kind 0x03 record with one entry, number 0x1234 at address 0x00012345.
// Placed after a record under test, it shows that the record was consumed
// exactly up to its checksum.
const Bytes kSentinelIn = symbols(0x03, numberedBody(numberedSymbol(0x1234, 0x00012345)));
const Bytes kSentinelOut = {0x12, 0x0D, 0x00, 0x03, 0x0A, 0x00, 0x00, 0x00,
                            0x01, 0x23, 0x45, 0x34, 0x12, 0x00, 0x00, 0xDB};

Bytes withFileStart(const Bytes& records) { return cat({aomf::fileStart(), records}); }

// One named entry whose two leading bytes are not zero: they are ignored,
// and the output entry opens with 00 00 whatever they hold.
Bytes namedEntryWithJunk(std::uint16_t space, std::uint32_t address, std::uint16_t type,
                         const std::string& symbol) {
    return cat({Bytes{0xEE, 0xEE}, wordLE(space), dwordBE(address), wordLE(type), name(symbol)});
}

struct SymbolCase {
    const char* what;
    std::uint8_t kind;
    Bytes body;
    Bytes expected; // the output record 0x12, checksum included
};

class SymbolRecordTest : public ::testing::TestWithParam<SymbolCase> {};

// The two record types are converted identically: each case runs as 0x72
// and as 0x75, followed by the sentinel to show nothing was over- or
// under-read.
TEST_P(SymbolRecordTest, SameOutputFor72And75) {
    const SymbolCase& c = GetParam();
    for (std::uint8_t type : {std::uint8_t{0x72}, std::uint8_t{0x75}}) {
        SCOPED_TRACE(testing::Message() << "record type 0x" << std::hex << int(type));
        const Bytes input = withFileStart(cat({symbols(c.kind, c.body, type), kSentinelIn}));
        EXPECT_EQ(support::convertOk(input), cat({c.expected, kSentinelOut}));
    }
}

// Space word 0x0102: only its first byte counts (0x02 -> 0x01). Address
// bytes 12 34 56 78 pass in their order. Type 0x0003 -> index 0x0002.
INSTANTIATE_TEST_SUITE_P(
    Symbols, SymbolRecordTest,
    ::testing::Values(
        SymbolCase{"question mark replaced", 0x01,
                   namedEntryWithJunk(0x0102, 0x12345678, 0x0003, "?main"),
                   {0x12, 0x12, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56,
                    0x78, 0x02, 0x00, 0x05, 0x5F, 0x6D, 0x61, 0x69, 0x6E, 0x4E}},
        SymbolCase{"underscore kept", 0x01, namedSymbol(0x0102, 0x12345678, 0x0003, "_main"),
                   {0x12, 0x12, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56,
                    0x78, 0x02, 0x00, 0x05, 0x5F, 0x6D, 0x61, 0x69, 0x6E, 0x4E}},
        SymbolCase{"underscore added", 0x01, namedSymbol(0x0102, 0x12345678, 0x0003, "main"),
                   {0x12, 0x12, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56,
                    0x78, 0x02, 0x00, 0x05, 0x5F, 0x6D, 0x61, 0x69, 0x6E, 0x4E}},
        SymbolCase{"only the first character replaced", 0x01,
                   namedSymbol(0x0102, 0x12345678, 0x0003, "??x"),
                   {0x12, 0x10, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56,
                    0x78, 0x02, 0x00, 0x03, 0x5F, 0x3F, 0x78, 0x5C}},
        SymbolCase{"empty name becomes one underscore", 0x01,
                   namedSymbol(0x0102, 0x12345678, 0x0003, ""),
                   {0x12, 0x0E, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56,
                    0x78, 0x02, 0x00, 0x01, 0x5F, 0xA1}},
        // Names of 3 and 5 characters fill a 30-byte body (14 + 16), length
        // field 32. Space 0x04 -> 0x03, space word 0xFF0E -> 0x20; type
        // 0x81 -> 0xFFFE, type 0x00 -> 0x0000.
        SymbolCase{"two entries, kind 0x00", 0x00,
                   cat({namedSymbol(0x0004, 0x00000010, 0x0081, "?ab"),
                        namedSymbol(0xFF0E, 0x00FF8000, 0x0000, "_loop")}),
                   {0x12, 0x1F, 0x00, 0x00, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10,
                    0xFE, 0xFF, 0x03, 0x5F, 0x61, 0x62, 0x00, 0x00, 0x20, 0x00, 0xFF, 0x80,
                    0x00, 0x00, 0x00, 0x05, 0x5F, 0x6C, 0x6F, 0x6F, 0x70, 0x2C}},
        // The four leading bytes are ignored; a number 34 12 becomes the
        // 32-bit 34 12 00 00 after the address.
        SymbolCase{"numbered entries, kind 0x03", 0x03,
                   cat({Bytes{0xAA, 0xBB, 0xCC, 0xDD}, numberedSymbol(0x1234, 0x12345678),
                        numberedSymbol(0xFFFF, 0x00000000)}),
                   {0x12, 0x17, 0x00, 0x03, 0x0A, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78, 0x34, 0x12,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x8E}},
        // Records without entries leave only the two fixed bytes, which is
        // an empty record: nothing is written.
        SymbolCase{"kind 0x00 without entries", 0x00, {}, {}},
        SymbolCase{"kind 0x01 without entries", 0x01, {}, {}},
        SymbolCase{"kind 0x03 without entries", 0x03, zeros(4), {}}),
    [](const ::testing::TestParamInfo<SymbolCase>& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

TEST(SymbolRecordFrame, LengthFieldsOfTheEmptyRecordsAndTheThirtyByteBody) {
    // The builder's length fields, checked once: 2 for an empty kind 0x00
    // record, 6 for an empty kind 0x03 record, 32 for the 3 + 5 body.
    const Bytes empty0 = symbols(0x00, {});
    const Bytes empty3 = symbols(0x03, zeros(4));
    EXPECT_EQ(Bytes(empty0.begin(), empty0.begin() + 3), (Bytes{0x72, 0x02, 0x00}));
    EXPECT_EQ(Bytes(empty3.begin(), empty3.begin() + 3), (Bytes{0x72, 0x06, 0x00}));
    const Bytes body = cat({namedSymbol(0x0004, 0x00000010, 0x0081, "?ab"),
                            namedSymbol(0xFF0E, 0x00FF8000, 0x0000, "_loop")});
    ASSERT_EQ(body.size(), 30u);
    EXPECT_EQ(symbols(0x00, body)[1], 32);
}

// A 255-character name already starting with '?' or '_' keeps its length.
TEST(SymbolNames, LongestNameConvertsWhenItNeedsNoExtraCharacter) {
    const Bytes expected = cat({Bytes{0x12, 0x0C, 0x01, 0x00, 0x09, 0x00, 0x00, 0x01, 0x12,
                                      0x34, 0x56, 0x78, 0x02, 0x00, 0xFF, 0x5F},
                                Bytes(254, 0x61), Bytes{0xDB}});
    for (char first : {'?', '_'}) {
        const std::string symbol = first + std::string(254, 'a');
        const Bytes input =
            withFileStart(symbols(0x00, namedSymbol(0x0102, 0x12345678, 0x0003, symbol)));
        EXPECT_EQ(support::convertOk(input), expected) << "first character " << first;
    }
}

// With any other first character it would need 256 characters.
TEST(SymbolNames, LongestNameThatWouldGrowIsRefused) {
    const Bytes input = withFileStart(cat(
        {kSentinelIn,
         symbols(0x00, namedSymbol(0x0102, 0x12345678, 0x0003, std::string(255, 'a')))}));
    support::Converted c = support::convert(input);
    ASSERT_TRUE(c.report.error.has_value());
    EXPECT_EQ(*c.report.error, InternalError::SymbolDescription);
    EXPECT_EQ(c.output, cat({support::kFileHeader, support::banner(), kSentinelOut}));
}

TEST(SymbolNames, TranslationLooksAtTheFirstCharacterOnly) {
    EXPECT_EQ(CConverter::translateSymbolName("a?b_"), "_a?b_");
    EXPECT_EQ(CConverter::translateSymbolName("?"), "_");
    EXPECT_EQ(CConverter::translateSymbolName("_"), "_");
}

// Names are scanned and copied a word at a time: names of every length
// around the word and block sizes, with and without a NUL among their
// characters (the name ends there), come out whole, with their "_" in
// front or in place of a "?". Entries: space 0x0004 -> 0x03, address
// 0x00000010, type 0x81 -> FF FE; two per record, the sentinel after.
TEST(SymbolNames, EveryLengthAroundTheWordSizes) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (const bool nul : {false, true}) {
            for (const char first : {'a', '?'}) {
                std::string stored(length, 'm');
                for (std::size_t i = 0; i < length; ++i)
                    stored[i] = i == 0 ? first : char('a' + i % 26);
                if (nul && length > 1)
                    stored[length / 2 + 1 < length ? length / 2 + 1 : 1] = '\0';
                const std::string kept = stored.substr(0, stored.find('\0'));
                const std::string written =
                    "_" + (kept.empty() || kept[0] != '?' ? kept : kept.substr(1));
                SCOPED_TRACE("length " + std::to_string(length) + (nul ? " with a NUL" : "") +
                             " starting " + first);
                const Bytes entryIn = namedSymbol(0x0004, 0x10, 0x0081, stored);
                const Bytes entryOut = cat({Bytes{0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10,
                                                  0xFE, 0xFF},
                                            name(written)});
                EXPECT_EQ(support::convertOk(withFileStart(
                              cat({symbols(0x00, cat({entryIn, entryIn})), kSentinelIn}))),
                          cat({omf::record(0x12, cat({Bytes{0x00, 0x09}, entryOut, entryOut})),
                               kSentinelOut}));
            }
        }
    }
}

// Malformed records stop with the symbol error. Each bad record is the last
// of its file: a handler that read past its record would run into the end
// of the input and report a reading error instead.
struct MalformedCase {
    const char* what;
    Bytes record;
};

class MalformedSymbolRecordTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSymbolRecordTest, StopsWithinTheRecord) {
    const Bytes before = withFileStart(kSentinelIn);
    support::Converted c = support::convert(cat({before, GetParam().record}));
    ASSERT_TRUE(c.report.error.has_value()) << "result " << c.report.result;
    EXPECT_EQ(*c.report.error, InternalError::SymbolDescription)
        << marlock::internalErrorMessage(*c.report.error);
    EXPECT_EQ(c.report.recordOffset, before.size());
    // Nothing of the bad record reaches the output.
    EXPECT_EQ(c.output, cat({support::kFileHeader, support::banner(), kSentinelOut}));
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, MalformedSymbolRecordTest,
    ::testing::Values(
        MalformedCase{"kind 0x02", symbols(0x02, namedSymbol(0x0002, 0, 0x0002, "x"))},
        MalformedCase{"kind 0x04", symbols(0x04, {})},
        MalformedCase{"kind 0xFF", symbols(0xFF, zeros(4))},
        // The name count says 10, but only 3 characters are left in the body.
        MalformedCase{"name runs past the body",
                      symbols(0x00, cat({zeros(2), wordLE(0x0002), dwordBE(0), wordLE(0x0002),
                                         byte(10), Bytes{'a', 'b', 'c'}}))},
        // The entry is one character short: it would swallow the checksum.
        MalformedCase{"name one byte too long",
                      symbols(0x01, cat({namedSymbol(0x0002, 0, 0x0002, "ok"), zeros(2),
                                         wordLE(0x0002), dwordBE(0), wordLE(0x0002), byte(3),
                                         Bytes{'a', 'b'}}))},
        MalformedCase{"bytes left after the last entry",
                      symbols(0x00, cat({namedSymbol(0x0002, 0, 0x0002, "ok"), zeros(5)}))},
        MalformedCase{"kind 0x03 body of 0 bytes", symbols(0x03, {})},
        MalformedCase{"kind 0x03 body of 3 bytes", symbols(0x03, zeros(3))},
        MalformedCase{"kind 0x03 body of 4 + 5 bytes", symbols(0x03, zeros(9))},
        MalformedCase{"kind 0x03 body of 4 + 6 + 1 bytes",
                      symbols(0x03, cat({zeros(4), numberedSymbol(1, 2), zeros(1)}))},
        // Length fields too short for the kind byte and the checksum.
        MalformedCase{"length field 0", Bytes{0x72, 0x00, 0x00}},
        MalformedCase{"length field 1", Bytes{0x75, 0x01, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

// A space or type code outside the tables stops the conversion; within an
// entry the space is translated first. The entries before the bad one are
// not written either: their record was never finished.
TEST(SymbolTranslation, BadCodesInsideAnEntry) {
    struct Case {
        std::uint16_t space;
        std::uint16_t type;
        InternalError error;
    } cases[] = {
        {0x0001, 0x0003, InternalError::SpaceTranslation},
        {0x0010, 0x0003, InternalError::SpaceTranslation},
        {0x0002, 0x0009, InternalError::TypeConversion},
        {0x0002, 0x007F, InternalError::TypeConversion},
        {0x0015, 0x000A, InternalError::SpaceTranslation}, // both bad
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "space " << k.space << " type " << k.type);
        const Bytes input = withFileStart(
            symbols(0x00, cat({namedSymbol(0x0002, 0x100, 0x0002, "good"),
                               namedSymbol(k.space, 0x200, k.type, "bad")})));
        support::Converted c = support::convert(input);
        ASSERT_TRUE(c.report.error.has_value());
        EXPECT_EQ(*c.report.error, k.error);
        EXPECT_EQ(c.output, cat({support::kFileHeader, support::banner()}));
    }
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Outputs that do not fit one record go on in further records that open
// with the same two bytes. These helpers take the output apart by the
// records' own length fields.
std::vector<Bytes> splitRecords(const Bytes& bytes) {
    std::vector<Bytes> records;
    std::size_t at = 0;
    while (at + 3 <= bytes.size()) {
        const std::size_t total = 3 + bytes[at + 1] + 256u * bytes[at + 2];
        if (at + total > bytes.size())
            break;
        records.emplace_back(bytes.begin() + at, bytes.begin() + at + total);
        at += total;
    }
    EXPECT_EQ(at, bytes.size()) << "trailing bytes that make no record";
    return records;
}

// Checks every record's frame and opening bytes and returns the entries of
// all records, joined in order.
Bytes joinedEntries(const Bytes& output, std::uint8_t kind, std::uint8_t layout) {
    Bytes entries;
    for (const Bytes& r : splitRecords(output)) {
        EXPECT_LE(r.size(), 65538u);
        EXPECT_GT(r.size(), 6u) << "an empty record was written";
        EXPECT_EQ(r[0], 0x12);
        EXPECT_EQ(r[3], kind);
        EXPECT_EQ(r[4], layout);
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < r.size(); ++i)
            sum = std::uint8_t(sum + r[i]);
        EXPECT_EQ(r.back(), sum);
        entries.insert(entries.end(), r.begin() + 5, r.end() - 1);
    }
    return entries;
}

TEST(SymbolSplitting, NumberedEntriesBeyondOneRecordGoOnInTheNext) {
    // 6,553 entries give 65,530 bytes of entries, a record of 65,536 bytes
    // that still fits; one entry more does not.
    for (std::size_t count : {std::size_t{6553}, std::size_t{6554}, std::size_t{10000}}) {
        SCOPED_TRACE(testing::Message() << count << " entries");
        Bytes in = zeros(4);
        Bytes expected;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t number = std::uint16_t(i * 7);
            const std::uint32_t address = 0x00100000u + std::uint32_t(i);
            append(in, numberedSymbol(number, address));
            append(expected, cat({Bytes{0x00, 0x00}, dwordBE(address),
                                  Bytes{std::uint8_t(number), std::uint8_t(number >> 8), 0x00,
                                        0x00}}));
        }
        const Bytes out = support::convertOk(withFileStart(symbols(0x03, in)));
        EXPECT_EQ(splitRecords(out).size(), count == 6553 ? 1u : 2u);
        EXPECT_EQ(joinedEntries(out, 0x03, 0x0A), expected);
    }
}

// Input and output entries are equally long when the name gains an
// underscore, so a body of 65,533 bytes (the largest a length field allows)
// becomes 65,539 output bytes, one more than a record holds; 65,532 bytes
// still fit.
TEST(SymbolSplitting, NamedEntriesNearTheLimit) {
    for (std::size_t body : {std::size_t{65532}, std::size_t{65533}}) {
        SCOPED_TRACE(testing::Message() << "body " << body);
        Bytes in;
        Bytes expected;
        for (std::uint32_t i = 0; in.size() < body; ++i) {
            const std::size_t rest = body - in.size();
            // Entries of 255 bytes, the last one taking what is left.
            const std::size_t nameLength = rest - 11 <= 255 ? rest - 11 : 244;
            const std::string symbol(nameLength, char('A' + i % 26));
            append(in, namedSymbol(0x0002, i, 0x0002, symbol));
            append(expected, cat({Bytes{0x00, 0x00, 0x01}, dwordBE(i), Bytes{0x01, 0x00},
                                  name("_" + symbol)}));
        }
        ASSERT_EQ(in.size(), body);
        const Bytes out = support::convertOk(withFileStart(symbols(0x01, in)));
        EXPECT_EQ(splitRecords(out).size(), body == 65532 ? 1u : 2u);
        EXPECT_EQ(joinedEntries(out, 0x01, 0x09), expected);
    }
}

} // namespace
