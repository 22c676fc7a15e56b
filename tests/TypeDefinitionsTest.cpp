// Type definition records 0x76 become output records 0x20. Each conversion
// starts its type numbering at 0x80, so the first definition of a case has
// the own index 0xFFFF, the second 0xFFFE, and so on. Expected records are
// written out byte by byte; checksums are the plain byte sums.
#include "TestSupport.h"

#include <cctype>
#include <string>
#include <vector>

#include "Marlock.h"

namespace {

using aomf::Bytes;
using aomf::cat;
using aomf::member;
using aomf::memberList;
using aomf::namedWithMembers;
using aomf::spaceTyped;
using aomf::typeDefinition;
using aomf::typeWithMembers;
using aomf::typeWithParameters;
using aomf::valueChain;
using aomf::wordLE;
using marlock::InternalError;

Bytes withFileStart(const Bytes& records) { return cat({aomf::fileStart(), records}); }

std::string testName(const char* what) {
    std::string s = what;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}

struct TypeCase {
    const char* what;
    Bytes records;  // input records 0x76, in order
    Bytes expected; // all output records
};

class TypeDefinitionTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TypeDefinitionTest, ConvertsToTheseRecords) {
    EXPECT_EQ(support::convertOk(withFileStart(GetParam().records)), GetParam().expected);
}

// Member types: 0x03 -> 0x0002, 0x81 -> 0xFFFE, 0x0B -> 0x0008, 0x02 ->
// 0x0001, 0x80 -> 0xFFFF. Values carry their first two input bytes.
const Bytes kThreeMembers = memberList({member(0x0003, 0x00100000, "red"),
                                        member(0x0081, 0x12340000, "green"),
                                        member(0x000B, 0xABCD1234, "blue")});
const Bytes kTwoMembers = memberList({member(0x0002, 0x00000000, "x"),
                                      member(0x0080, 0x00000000, "next")});

INSTANTIATE_TEST_SUITE_P(
    TypeDefinitions, TypeDefinitionTest,
    ::testing::Values(
        // 0x20 writes nothing but uses up 0xFFFF; the first 0x25 takes its
        // three members (count byte 03), the second finds none (count 00).
        // Values 00 10 00 00 are written 00 10.
        TypeCase{"member list consumed by the first 0x25 only",
                 cat({kThreeMembers, namedWithMembers(0x00100000, "colour"),
                      namedWithMembers(0x00000001, "e")}),
                 {0x20, 0x2E, 0x00, 0x2C, 0x06, 0xFE, 0xFF, 0x00, 0x10, 0x02, 0x03, 0x06,
                  'c',  'o',  'l',  'o',  'u',  'r',  0x04, 0x02, 0x00, 0x00, 0x10, 0x03,
                  'r',  'e',  'd',  0x04, 0xFE, 0xFF, 0x12, 0x34, 0x05, 'g',  'r',  'e',
                  'e',  'n',  0x04, 0x08, 0x00, 0xAB, 0xCD, 0x04, 'b',  'l',  'u',  'e',
                  0x0D,
                  0x20, 0x0B, 0x00, 0x09, 0x06, 0xFD, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x01,
                  'e',  0x9E}},
        // 0x23 writes count + 1 and (type index, name) pairs; leading type
        // 0x04 -> 0x0003.
        TypeCase{"0x23 with the member list",
                 cat({kTwoMembers, typeWithMembers(0x0004, 0x0000)}),
                 {0x20, 0x19, 0x00, 0x17, 0x06, 0xFE, 0xFF, 0x00, 0x00, 0x05, 0x03, 0x00,
                  0x02, 0x03, 0x00, 0x00, 0x01, 0x00, 0x01, 'x',  0xFF, 0xFF, 0x04, 'n',
                  'e',  'x',  't',  0x9B}},
        // The list code is compared as the whole 16-bit word.
        TypeCase{"0x23 with list code 0x010B writes the pairs",
                 cat({kTwoMembers, typeWithMembers(0x0004, 0x010B)}),
                 {0x20, 0x19, 0x00, 0x17, 0x06, 0xFE, 0xFF, 0x00, 0x00, 0x05, 0x03, 0x00,
                  0x02, 0x03, 0x00, 0x00, 0x01, 0x00, 0x01, 'x',  0xFF, 0xFF, 0x04, 'n',
                  'e',  'x',  't',  0x9B}},
        // List code 11: the count byte still says 03, no pairs follow, and
        // the members are gone for the next 0x25 (count 00).
        TypeCase{"0x23 with list code 11 drops the member list",
                 cat({kTwoMembers, typeWithMembers(0x0004, 0x000B), namedWithMembers(0, "")}),
                 {0x20, 0x0E, 0x00, 0x0C, 0x06, 0xFE, 0xFF, 0x00, 0x00, 0x05, 0x03, 0x00,
                  0x02, 0x03, 0x00, 0x00, 0x4A,
                  0x20, 0x0A, 0x00, 0x08, 0x06, 0xFD, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x00,
                  0x36}},
        TypeCase{"0x23 without a member list, list code 11",
                 typeWithMembers(0x0004, 0x000B),
                 {0x20, 0x0E, 0x00, 0x0C, 0x06, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x01, 0x00,
                  0x02, 0x03, 0x00, 0x00, 0x49}},
        TypeCase{"0x23 without a member list, list code 0",
                 typeWithMembers(0x0004, 0x0000),
                 {0x20, 0x0E, 0x00, 0x0C, 0x06, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x01, 0x00,
                  0x02, 0x03, 0x00, 0x00, 0x49}},
        // Space word 0x770E: first byte 0x0E -> 0x20. The byte 0x03 stands
        // at offsets 7 and 14; type 0x05 -> 0x0004.
        TypeCase{"0x21", spaceTyped(0x770E, 0x0005, 0x03),
                 {0x20, 0x10, 0x00, 0x0E, 0x06, 0xFF, 0xFF, 0x03, 0x00, 0x01, 0x01, 0x00,
                  0x05, 0x20, 0x03, 0x00, 0x04, 0x00, 0x73}},
        // 18 bytes: length 0x0F, inner length 0x0D; type 0x81 -> 0xFFFE.
        TypeCase{"0x26", typeWithParameters(0x0081, 0x12, 0x34),
                 {0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFF, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00,
                  0x04, 0xFE, 0xFF, 0x12, 0x34, 0x94}},
        // An empty chain writes nothing but uses up its number: the 0x26
        // after it is 0xFFFE. Type 0x08 -> 0x0007.
        TypeCase{"0x22 without values", cat({valueChain(0x0007, {}),
                                             typeWithParameters(0x0008, 0x01, 0x02)}),
                 {0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFE, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00,
                  0x04, 0x07, 0x00, 0x01, 0x02, 0x5A}},
        // One value: one record with the definition's own index, referring
        // to the element type (0x07 -> 0x0006). Value bytes 00 10 00 00
        // give 00 10.
        TypeCase{"0x22 with one value", valueChain(0x0007, {0x00100000}),
                 {0x20, 0x0D, 0x00, 0x0B, 0x06, 0xFF, 0xFF, 0x00, 0x10, 0x06, 0x01, 0x00,
                  0x02, 0x06, 0x00, 0x5B}},
        // Three values from S = 0x80: 0xFF9B (last value, element type),
        // 0xFF9E (middle value, refers to 0xFF9B), 0xFFFF (first value,
        // refers to 0xFF9E). The counter is back at S: the 0x26 after it is
        // 0xFFFE.
        TypeCase{"0x22 with three values",
                 cat({valueChain(0x0007, {0x00100000, 0x12345678, 0xFFFF0000}),
                      typeWithParameters(0x0008, 0x01, 0x02)}),
                 {0x20, 0x0D, 0x00, 0x0B, 0x06, 0x9B, 0xFF, 0xFF, 0xFF, 0x06, 0x01, 0x00,
                  0x02, 0x06, 0x00, 0xE5,
                  0x20, 0x0D, 0x00, 0x0B, 0x06, 0x9E, 0xFF, 0x12, 0x34, 0x06, 0x01, 0x00,
                  0x02, 0x9B, 0xFF, 0xC4,
                  0x20, 0x0D, 0x00, 0x0B, 0x06, 0xFF, 0xFF, 0x00, 0x10, 0x06, 0x01, 0x00,
                  0x02, 0x9E, 0xFF, 0xF2,
                  0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFE, 0xFF, 0x04, 0x00, 0x08, 0x01, 0x00,
                  0x04, 0x07, 0x00, 0x01, 0x02, 0x5A}}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return testName(info.param.what); });

// A record 0x76 is read by its fields: its length field may say anything.
TEST(TypeDefinitionLength, LengthFieldIsNotUsed) {
    for (std::uint16_t length : {std::uint16_t{0x0000}, std::uint16_t{0x0001},
                                 std::uint16_t{0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << "length field " << length);
        Bytes first = typeWithParameters(0x0081, 0x12, 0x34);
        first[1] = std::uint8_t(length);
        first[2] = std::uint8_t(length >> 8);
        const Bytes input = withFileStart(cat({first, spaceTyped(0x770E, 0x0005, 0x03)}));
        EXPECT_EQ(support::convertOk(input),
                  (Bytes{0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFF, 0xFF, 0x04, 0x00, 0x08, 0x01,
                         0x00, 0x04, 0xFE, 0xFF, 0x12, 0x34, 0x94,
                         0x20, 0x10, 0x00, 0x0E, 0x06, 0xFE, 0xFF, 0x03, 0x00, 0x01, 0x01,
                         0x00, 0x05, 0x20, 0x03, 0x00, 0x04, 0x00, 0x72}));
    }
}

// A member list that an earlier conversion left unconsumed is not carried
// into the next one, and the numbering starts again at 0xFFFF.
TEST(TypeDefinitionState, EachConversionStartsWithoutMembers) {
    support::convertOk(withFileStart(kThreeMembers));
    EXPECT_EQ(support::convertOk(withFileStart(namedWithMembers(0x00000001, "e"))),
              (Bytes{0x20, 0x0B, 0x00, 0x09, 0x06, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x01,
                     'e', 0xA0}));
}

// Errors: nothing of the failing record reaches the output.
struct FailureCase {
    const char* what;
    Bytes records;
    InternalError error;
};

class TypeDefinitionFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TypeDefinitionFailureTest, StopsWithNothingOfTheRecordWritten) {
    const FailureCase& c = GetParam();
    support::Converted converted = support::convert(withFileStart(c.records));
    ASSERT_TRUE(converted.report.error.has_value()) << "result " << converted.report.result;
    EXPECT_EQ(*converted.report.error, c.error)
        << marlock::internalErrorMessage(*converted.report.error);
    EXPECT_EQ(converted.output, cat({support::kFileHeader, support::banner()}));
}

// Members for the size limits: type 0x02, value i << 16, a name of `length`
// characters.
Bytes manyMembers(std::size_t count, std::size_t length) {
    Bytes body = wordLE(std::uint16_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes m = member(0x0002, std::uint32_t(i) << 16,
                               std::string(length, char('a' + i % 26)));
        body.insert(body.end(), m.begin(), m.end());
    }
    // Larger member lists than a length field can describe are still read
    // by their fields.
    return typeDefinition(0x20, body);
}

INSTANTIATE_TEST_SUITE_P(
    TypeDefinitions, TypeDefinitionFailureTest,
    ::testing::Values(
        FailureCase{"kind 0x24", typeDefinition(0x24, {0x00, 0x00, 0x00, 0x00}),
                    InternalError::TypeDefinition},
        FailureCase{"kind 0x00", typeDefinition(0x00, {}), InternalError::TypeDefinition},
        FailureCase{"kind 0x1F", typeDefinition(0x1F, {}), InternalError::TypeDefinition},
        FailureCase{"kind 0x27", typeDefinition(0x27, {}), InternalError::TypeDefinition},
        FailureCase{"kind 0xFF", typeDefinition(0xFF, {}), InternalError::TypeDefinition},
        // A member's type is translated when the list is read.
        FailureCase{"member type 0x09", memberList({member(0x0009, 0, "m")}),
                    InternalError::TypeConversion},
        FailureCase{"0x21 space 0x01", spaceTyped(0x0001, 0x0002, 1),
                    InternalError::SpaceTranslation},
        FailureCase{"0x21 type 0x0A", spaceTyped(0x0002, 0x000A, 1),
                    InternalError::TypeConversion},
        FailureCase{"0x21 space and type both bad", spaceTyped(0x0010, 0x000A, 1),
                    InternalError::SpaceTranslation},
        FailureCase{"0x22 element type 0x0C", valueChain(0x000C, {1, 2}),
                    InternalError::TypeConversion},
        FailureCase{"0x23 leading type 0x7F", typeWithMembers(0x007F, 0),
                    InternalError::TypeConversion},
        FailureCase{"0x26 type 0x09", typeWithParameters(0x0009, 0, 0),
                    InternalError::TypeConversion},
        // Count bytes: 0x25 writes the count, 0x23 the count + 1.
        FailureCase{"0x25 with 256 members",
                    cat({manyMembers(256, 1), namedWithMembers(0, "big")}),
                    InternalError::TypeDefinition},
        FailureCase{"0x23 with 255 members", cat({manyMembers(255, 1), typeWithMembers(2, 0)}),
                    InternalError::TypeDefinition},
        FailureCase{"0x23 with 255 members and list code 11",
                    cat({manyMembers(255, 1), typeWithMembers(2, 11)}),
                    InternalError::TypeDefinition},
        // Records larger than one output record: 255 groups of 261 bytes,
        // 254 pairs of 258 bytes.
        FailureCase{"0x25 that does not fit one record",
                    cat({manyMembers(255, 255), namedWithMembers(0, "big")}),
                    InternalError::TypeDefinition},
        FailureCase{"0x23 that does not fit one record",
                    cat({manyMembers(254, 255), typeWithMembers(2, 0)}),
                    InternalError::TypeDefinition}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return testName(info.param.what); });

// The largest counts that fit the count byte are accepted, every member
// written: members of type 0x02 (-> 01 00), value bytes 00 i, one-letter
// names.
TEST(TypeDefinitionLimits, NamedTypeWith255Members) {
    Bytes expected = {0x20, 0x06, 0x07, 0x04, 0x06, 0xFE, 0xFF, 0x00,
                      0x01, 0x02, 0xFF, 0x03, 'b',  'i',  'g'};
    for (int i = 0; i < 255; ++i)
        expected = cat({expected, Bytes{0x04, 0x01, 0x00, 0x00, std::uint8_t(i), 0x01,
                                        std::uint8_t('a' + i % 26)}});
    expected.push_back(0xC4);
    EXPECT_EQ(support::convertOk(withFileStart(
                  cat({manyMembers(255, 1), namedWithMembers(0x00010000, "big")}))),
              expected);
}

TEST(TypeDefinitionLimits, TypeWith254Members) {
    Bytes expected = {0x20, 0x06, 0x04, 0x04, 0x06, 0xFE, 0xFF, 0x00,
                      0x00, 0x05, 0xFF, 0x00, 0x02, 0x01, 0x00, 0x00};
    for (int i = 0; i < 254; ++i)
        expected = cat({expected, Bytes{0x01, 0x00, 0x01, std::uint8_t('a' + i % 26)}});
    expected.push_back(0x9D);
    EXPECT_EQ(support::convertOk(
                  withFileStart(cat({manyMembers(254, 1), typeWithMembers(0x0002, 0x0000)}))),
              expected);
}

// Member names are scanned and copied a word at a time: names of every
// length around the word and block sizes, with and without a NUL among
// their characters (the name ends there), come out whole. Two members
// named alike, of type 0x80 (-> FF FF), then 0x23 with leading type 0x04
// (-> 03 00).
TEST(TypeDefinitionNames, EveryLengthAroundTheWordSizes) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (const bool nul : {false, true}) {
            std::string stored(length, 'm');
            for (std::size_t i = 0; i < length; ++i)
                stored[i] = char('a' + i % 26);
            if (nul && length > 0)
                stored[length / 2] = '\0';
            const std::string written = stored.substr(0, stored.find('\0'));
            SCOPED_TRACE("length " + std::to_string(length) + (nul ? " with a NUL" : ""));
            Bytes fields = {0x00, 0x00, 0x05, 0x03, 0x00, 0x02, 0x03, 0x00, 0x00};
            for (int m = 0; m < 2; ++m)
                fields = cat({fields, Bytes{0xFF, 0xFF}, aomf::name(written)});
            EXPECT_EQ(support::convertOk(withFileStart(
                          cat({memberList({member(0x0080, 0, stored), member(0x0080, 0, stored)}),
                               typeWithMembers(0x0004, 0x0000)}))),
                      omf::typeDefinition(0xFFFE, fields));
        }
    }
}

} // namespace
