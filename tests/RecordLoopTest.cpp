// The record loop: which type bytes it handles, the records it passes over,
// and the module and scope structure it turns into scope records 0x0A:
//
//   0A 5+n(2) 02 kind attribute n name(n) checksum
//
// Type definitions of kind 0x26 serve to watch the numbering of a module's
// own types: each writes its own index at offsets 5-6 of an 18-byte record.
#include "TestSupport.h"

#include <optional>

#include "Converter.h"

namespace {

using aomf::Bytes;
using aomf::cat;
using aomf::fileStart;
using aomf::moduleAttribute;
using aomf::moduleEnd;
using aomf::moduleStart;
using aomf::passedOver;
using aomf::scopeClose;
using aomf::scopeOpen;
using marlock::InternalError;

// An input: the 0xC4 record that opens every file, then `records`.
Bytes aof(std::initializer_list<Bytes> records) { return cat({fileStart(), cat(records)}); }

// A type definition whose output shows its own index: kind 0x26 of type
// code 0x02 (index 0x0001) with the parameter bytes 0x10 0x20.
Bytes definition() { return aomf::typeWithParameters(0x0002, 0x10, 0x20); }

// Its output for the own indices 0xFFFF down to 0xFFFC.
const Bytes kDefFFFF = {0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFF, 0xFF, 0x04, 0x00,
                        0x08, 0x01, 0x00, 0x04, 0x01, 0x00, 0x10, 0x20, 0x82};
const Bytes kDefFFFE = {0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFE, 0xFF, 0x04, 0x00,
                        0x08, 0x01, 0x00, 0x04, 0x01, 0x00, 0x10, 0x20, 0x81};
const Bytes kDefFFFD = {0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFD, 0xFF, 0x04, 0x00,
                        0x08, 0x01, 0x00, 0x04, 0x01, 0x00, 0x10, 0x20, 0x80};

// Scope records of module "M": kind 0 and kind 3, attribute 1 or 2.
const Bytes kStartM1 = {0x0A, 0x06, 0x00, 0x02, 0x00, 0x01, 0x01, 0x4D, 0x61};
const Bytes kStartM2 = {0x0A, 0x06, 0x00, 0x02, 0x00, 0x02, 0x01, 0x4D, 0x62};
const Bytes kEndM1 = {0x0A, 0x06, 0x00, 0x02, 0x03, 0x01, 0x01, 0x4D, 0x64};
const Bytes kEndM2 = {0x0A, 0x06, 0x00, 0x02, 0x03, 0x02, 0x01, 0x4D, 0x65};

// ---------------------------------------------------------------------------
// Module attribute: decided by a 0xC8 record directly after the 0xC0.

struct AttributeCase {
    const char* what;
    Bytes next; // the record after the 0xC0
    Bytes start;
    Bytes end;
};
void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.what; }

class ModuleAttribute : public testing::TestWithParam<AttributeCase> {};

TEST_P(ModuleAttribute, CarriedByTheModulesScopeRecords) {
    const AttributeCase& c = GetParam();
    // The loop passes over the 0xC8 after the look-ahead has read it, so
    // the 0xC6 after it is still converted.
    EXPECT_EQ(support::convertOk(aof({moduleStart("M"), c.next, moduleEnd()})),
              cat({c.start, c.end}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleAttribute,
    testing::Values(AttributeCase{"C8 with '0'", moduleAttribute(0x30), kStartM1, kEndM1},
                    AttributeCase{"C8 with '1'", moduleAttribute(0x31), kStartM2, kEndM2},
                    AttributeCase{"C8 with 0x00", moduleAttribute(0x00), kStartM2, kEndM2},
                    AttributeCase{"C8 with 0xFF", moduleAttribute(0xFF), kStartM2, kEndM2},
                    AttributeCase{"no C8", passedOver(0x32, 1), kStartM1, kEndM1}),
    [](const testing::TestParamInfo<AttributeCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST(ModuleStructure, ModuleStartAsLastRecordHasAttribute1) {
    // The look-ahead finds the end of the input; that is no error.
    EXPECT_EQ(support::convertOk(aof({moduleStart("M")})), kStartM1);
}

TEST(ModuleStructure, InputOfOnlyTheStartRecordWritesNothing) {
    EXPECT_EQ(support::convertOk(aof({})), Bytes{});
}

TEST(ModuleStructure, OnlyTheFirstModuleEndCounts) {
    // The second 0xC6 writes nothing and does not restart the numbering;
    // the next 0xC0 makes a 0xC6 count again.
    const Bytes input = aof({moduleStart("M"), definition(), moduleEnd(), definition(),
                             moduleEnd(), definition(), moduleStart("M"), moduleEnd()});
    EXPECT_EQ(support::convertOk(input),
              cat({kStartM1, kDefFFFF, kEndM1, kDefFFFF, kDefFFFE, kStartM1, kEndM1}));
}

TEST(ModuleStructure, DefinitionsAreNumberedPerModule) {
    const Bytes three = aof({moduleStart("M"), definition(), definition(), definition()});
    EXPECT_EQ(support::convertOk(three), cat({kStartM1, kDefFFFF, kDefFFFE, kDefFFFD}));
    // The numbering is the conversion's own: one that follows a module
    // left open numbers from 0xFFFF again.
    EXPECT_EQ(support::convertOk(three), cat({kStartM1, kDefFFFF, kDefFFFE, kDefFFFD}));

    // A kind-3 scope record brings the counter back to 0x80.
    const Bytes next = aof({moduleStart("M"), definition(), definition(), definition(),
                            moduleEnd(), moduleStart("M"), definition()});
    EXPECT_EQ(support::convertOk(next), cat({kStartM1, kDefFFFF, kDefFFFE, kDefFFFD, kEndM1,
                                             kStartM1, kDefFFFF}));
}

// ---------------------------------------------------------------------------
// Scope open and close. Only the name "0" itself gives kinds 2 and 5.

struct ScopeCase {
    std::string name;
    Bytes open;
    Bytes close;
};
void PrintTo(const ScopeCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ScopeKinds : public testing::TestWithParam<ScopeCase> {};

TEST_P(ScopeKinds, FollowTheName) {
    const ScopeCase& c = GetParam();
    // Attribute 2 from the module shows in both scope records.
    const Bytes input =
        aof({moduleStart("M"), moduleAttribute('1'), scopeOpen(c.name), scopeClose()});
    EXPECT_EQ(support::convertOk(input), cat({kStartM2, c.open, c.close}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ScopeKinds,
    testing::Values(
        ScopeCase{"0", {0x0A, 0x06, 0x00, 0x02, 0x02, 0x02, 0x01, 0x30, 0x47},
                  {0x0A, 0x06, 0x00, 0x02, 0x05, 0x02, 0x01, 0x30, 0x4A}},
        ScopeCase{"A", {0x0A, 0x06, 0x00, 0x02, 0x01, 0x02, 0x01, 0x41, 0x57},
                  {0x0A, 0x06, 0x00, 0x02, 0x04, 0x02, 0x01, 0x41, 0x5A}},
        ScopeCase{"00", {0x0A, 0x07, 0x00, 0x02, 0x01, 0x02, 0x02, 0x30, 0x30, 0x78},
                  {0x0A, 0x07, 0x00, 0x02, 0x04, 0x02, 0x02, 0x30, 0x30, 0x7B}},
        ScopeCase{"", {0x0A, 0x05, 0x00, 0x02, 0x01, 0x02, 0x00, 0x14},
                  {0x0A, 0x05, 0x00, 0x02, 0x04, 0x02, 0x00, 0x17}}));

// Scopes nest: each close carries the name of the innermost open scope, and
// a close with no scope open carries an empty name.
TEST(ScopeStructure, NestedScopesCloseInnermostFirst) {
    const Bytes input = aof({moduleStart("M"), scopeOpen("A"), scopeOpen("B"), scopeClose(),
                             scopeClose(), scopeClose(), scopeOpen("0"), scopeOpen("X"),
                             scopeClose(), scopeClose()});
    EXPECT_EQ(support::convertOk(input),
              cat({kStartM1,
                   {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x41, 0x56},   // open A
                   {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x42, 0x57},   // open B
                   {0x0A, 0x06, 0x00, 0x02, 0x04, 0x01, 0x01, 0x42, 0x5A},   // close B
                   {0x0A, 0x06, 0x00, 0x02, 0x04, 0x01, 0x01, 0x41, 0x59},   // close A
                   {0x0A, 0x05, 0x00, 0x02, 0x04, 0x01, 0x00, 0x16},         // close, none open
                   {0x0A, 0x06, 0x00, 0x02, 0x02, 0x01, 0x01, 0x30, 0x46},   // open "0"
                   {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x58, 0x6D},   // open X
                   {0x0A, 0x06, 0x00, 0x02, 0x04, 0x01, 0x01, 0x58, 0x70},   // close X
                   {0x0A, 0x06, 0x00, 0x02, 0x05, 0x01, 0x01, 0x30, 0x49}}));  // close "0"
}

// Before the first 0xC0 there is no module: attribute 1 and an empty module
// name. Such a 0xC6 still closes "the module" once and restarts the
// numbering of type definitions.
TEST(ScopeStructure, RecordsBeforeTheFirstModule) {
    const Bytes input = aof({definition(), scopeOpen("S"), scopeClose(), moduleEnd(), moduleEnd(),
                             definition(), moduleStart("M"), moduleEnd()});
    EXPECT_EQ(support::convertOk(input),
              cat({kDefFFFF,
                   {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x53, 0x68},  // open S
                   {0x0A, 0x06, 0x00, 0x02, 0x04, 0x01, 0x01, 0x53, 0x6B},  // close S
                   {0x0A, 0x05, 0x00, 0x02, 0x03, 0x01, 0x00, 0x15},        // end, no name
                   kDefFFFF, kStartM1, kEndM1}));
}

// ---------------------------------------------------------------------------
// The dispatch table.

bool isHandled(int type) {
    switch (type) {
    case 0x32: case 0x42: case 0x66: case 0x70: case 0x71: case 0x72: case 0x75:
    case 0x76: case 0x9A: case 0x9C: case 0xC0: case 0xC4: case 0xC6: case 0xC8:
        return true;
    default:
        return false;
    }
}

// Each type byte alone at the end of the input. An unhandled one ends the
// loop before anything after it is read; a handled one makes its handler
// read on, past the end, which is a read failure.
TEST(Dispatch, EveryTypeByteIsHandledOrEndsTheLoop) {
    const std::size_t at = fileStart().size();
    for (int type = 0; type <= 0xFF; ++type) {
        SCOPED_TRACE(testing::Message() << "type byte 0x" << std::hex << type);
        support::Converted c = support::convert(aof({{std::uint8_t(type)}}));
        if (isHandled(type)) {
            ASSERT_TRUE(c.report.error.has_value());
            EXPECT_EQ(*c.report.error, InternalError::FileReading);
        } else {
            ASSERT_FALSE(c.report.error.has_value());
            EXPECT_EQ(c.report.result, CONVERT_UNHANDLED_RECORD);
            EXPECT_EQ(c.report.recordOffset, at);
            EXPECT_EQ(c.report.recordType, type);
            EXPECT_EQ(support::convertedRecords(c), Bytes{});
        }
    }
}

class UnhandledRecord : public testing::TestWithParam<std::uint8_t> {};

// In the middle of a module: what came before stays, the end record is
// still written, and the report points at the unhandled record.
TEST_P(UnhandledRecord, EndsTheLoopWhereItStands) {
    const Bytes before = aof({moduleStart("M"), scopeOpen("S")});
    const Bytes input = cat({before, aomf::record(GetParam(), {0x01, 0x02}), scopeClose()});
    support::Converted c = support::convert(input);
    ASSERT_FALSE(c.report.error.has_value());
    EXPECT_EQ(c.report.result, CONVERT_UNHANDLED_RECORD);
    EXPECT_EQ(c.report.recordOffset, before.size());
    EXPECT_EQ(c.report.recordType, GetParam());
    EXPECT_EQ(support::convertedRecords(c),
              cat({kStartM1, {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x53, 0x68}}));
}

INSTANTIATE_TEST_SUITE_P(TypeBytes, UnhandledRecord,
                         testing::Values(0x00, 0x31, 0x67, 0xC9, 0xFF));

class PassedOverRecord : public testing::TestWithParam<std::uint8_t> {};

// Passed over whole, by their length field, whatever their content: empty,
// one byte, more than 255 bytes (the length's high byte counts), and a
// length field of 0 (no checksum either).
TEST_P(PassedOverRecord, LeavesNoOutput) {
    const std::uint8_t type = GetParam();
    const Bytes input = aof({moduleStart("M"), moduleAttribute('0'), passedOver(type, 0),
                             passedOver(type, 1), passedOver(type, 300), {type, 0x00, 0x00},
                             moduleEnd()});
    EXPECT_EQ(support::convertOk(input), cat({kStartM1, kEndM1}));
}

INSTANTIATE_TEST_SUITE_P(TypeBytes, PassedOverRecord,
                         testing::Values(0x32, 0x42, 0x9A, 0x9C, 0xC4, 0xC8));

TEST(ModuleStructure, AttributeRecordOfLengthZeroRunsIntoTheEnd) {
    // The look-ahead passes over L - 1 bytes: for L = 0 that wraps and
    // reads past the end of the input.
    support::expectInternalError(aof({moduleStart("M"), {0xC8, 0x00, 0x00}, moduleEnd()}),
                                 InternalError::FileReading);
}

// ---------------------------------------------------------------------------
// Records cut short. Any record that lacks two bytes or more reads past the
// end twice, a read failure. One that lacks only its checksum converts; the
// exception is the 0xC0, whose look-ahead then reads past the end a second
// time.

struct CutCase {
    const char* what;
    Bytes before;
    Bytes record;
    std::optional<Bytes> withoutChecksum; // records written, or none: a read failure
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << "record " << c.what; }

class CutShort : public testing::TestWithParam<CutCase> {};

TEST_P(CutShort, InEachField) {
    const CutCase& c = GetParam();
    for (std::size_t kept = 1; kept < c.record.size(); ++kept) {
        SCOPED_TRACE(testing::Message() << kept << " of " << c.record.size() << " bytes");
        const Bytes input = cat({c.before, Bytes(c.record.begin(), c.record.begin() + kept)});
        if (kept + 1 == c.record.size() && c.withoutChecksum)
            EXPECT_EQ(support::convertOk(input), *c.withoutChecksum);
        else
            support::expectInternalError(input, InternalError::FileReading);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, CutShort,
    testing::Values(
        CutCase{"C4", {}, fileStart(), Bytes{}},
        CutCase{"C0", fileStart(), moduleStart("M"), std::nullopt},
        CutCase{"C8", aof({moduleStart("M")}), moduleAttribute('1'), kStartM2},
        CutCase{"9A", aof({moduleStart("M")}), passedOver(0x9A, 2), kStartM1},
        CutCase{"70", aof({moduleStart("M")}), scopeOpen("S"),
                cat({kStartM1, {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x53, 0x68}})},
        CutCase{"71", aof({moduleStart("M"), scopeOpen("S")}), scopeClose(),
                cat({kStartM1, {0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x53, 0x68},
                     {0x0A, 0x06, 0x00, 0x02, 0x04, 0x01, 0x01, 0x53, 0x6B}})},
        CutCase{"C6", aof({moduleStart("M")}), moduleEnd(), cat({kStartM1, kEndM1})},
        CutCase{"66", fileStart(), aomf::code(0x1234, 0x00012345, {0x01, 0x02, 0x03}),
                Bytes{0x06, 0x0B, 0x00, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45, 0x01, 0x02,
                      0x03, 0xCC}}),
    [](const testing::TestParamInfo<CutCase>& info) {
        return std::string("Type") + info.param.what;
    });

// ---------------------------------------------------------------------------
// A whole file of three modules.

TEST(WholeInput, ThreeModulesWithEveryRecordKind) {
    using aomf::code;
    const Bytes input = aof({
        // Module "A", attribute 1 from its 0xC8; a scope "0" around a code
        // record and two type definitions, the second referring to the first.
        moduleStart("A"), moduleAttribute('0'), passedOver(0x32, 3), scopeOpen("0"),
        code(0x1234, 0x00012345, {0x01, 0x02}), definition(),
        aomf::typeWithParameters(0x0081, 0x10, 0x20), scopeClose(), passedOver(0x9A, 4),
        moduleEnd(), moduleEnd(),
        // Module "BB", attribute 2; nested scopes; its definitions count from
        // 0xFFFF again.
        moduleStart("BB"), moduleAttribute('1'), scopeOpen("L1"), scopeOpen("L2"),
        code(0xBEEF, 0xFF000010, {0xFF}), aomf::typeWithParameters(0x0080, 0x10, 0x20),
        scopeClose(), scopeClose(), passedOver(0x42, 1), {0x9C, 0x00, 0x00},
        passedOver(0xC4, 2), moduleEnd(),
        // Module "C", no 0xC8 after its 0xC0: attribute 1, and a 0xC8 later
        // in the module changes nothing. It has no 0xC6.
        moduleStart("C"), scopeOpen("00"), scopeClose(), moduleAttribute('1'), scopeOpen("Z"),
        scopeClose(),
    });
    const Bytes expected = {
        0x0A, 0x06, 0x00, 0x02, 0x00, 0x01, 0x01, 0x41, 0x55,  // start A
        0x0A, 0x06, 0x00, 0x02, 0x02, 0x01, 0x01, 0x30, 0x46,  // open "0"
        0x06, 0x0A, 0x00, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45, 0x01, 0x02, 0xC8,
        0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFF, 0xFF, 0x04, 0x00,
        0x08, 0x01, 0x00, 0x04, 0x01, 0x00, 0x10, 0x20, 0x82,  // own index 0xFFFF
        0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFE, 0xFF, 0x04, 0x00,
        0x08, 0x01, 0x00, 0x04, 0xFE, 0xFF, 0x10, 0x20, 0x7D,  // 0xFFFE, refers to 0xFFFE
        0x0A, 0x06, 0x00, 0x02, 0x05, 0x01, 0x01, 0x30, 0x49,  // close "0"
        0x0A, 0x06, 0x00, 0x02, 0x03, 0x01, 0x01, 0x41, 0x58,  // end A
        0x0A, 0x07, 0x00, 0x02, 0x00, 0x02, 0x02, 0x42, 0x42, 0x9B,  // start BB
        0x0A, 0x07, 0x00, 0x02, 0x01, 0x02, 0x02, 0x4C, 0x31, 0x95,  // open L1
        0x0A, 0x07, 0x00, 0x02, 0x01, 0x02, 0x02, 0x4C, 0x32, 0x96,  // open L2
        0x06, 0x09, 0x00, 0x06, 0xEF, 0xBE, 0xFF, 0x00, 0x00, 0x10, 0xFF, 0xD0,
        0x20, 0x0F, 0x00, 0x0D, 0x06, 0xFF, 0xFF, 0x04, 0x00,
        0x08, 0x01, 0x00, 0x04, 0xFF, 0xFF, 0x10, 0x20, 0x7F,  // 0xFFFF again
        0x0A, 0x07, 0x00, 0x02, 0x04, 0x02, 0x02, 0x4C, 0x32, 0x99,  // close L2
        0x0A, 0x07, 0x00, 0x02, 0x04, 0x02, 0x02, 0x4C, 0x31, 0x98,  // close L1
        0x0A, 0x07, 0x00, 0x02, 0x03, 0x02, 0x02, 0x42, 0x42, 0x9E,  // end BB
        0x0A, 0x06, 0x00, 0x02, 0x00, 0x01, 0x01, 0x43, 0x57,  // start C
        0x0A, 0x07, 0x00, 0x02, 0x01, 0x01, 0x02, 0x30, 0x30, 0x77,  // open "00"
        0x0A, 0x07, 0x00, 0x02, 0x04, 0x01, 0x02, 0x30, 0x30, 0x7A,  // close "00"
        0x0A, 0x06, 0x00, 0x02, 0x01, 0x01, 0x01, 0x5A, 0x6F,  // open Z
        0x0A, 0x06, 0x00, 0x02, 0x04, 0x01, 0x01, 0x5A, 0x72,  // close Z
    };
    EXPECT_EQ(support::convertOk(input), expected);
}

// ---------------------------------------------------------------------------
// Library-wide state does not outlive a conversion.

TEST(ConversionState, NothingCarriesOverFromAStoppedConversion) {
    // Stops in the middle of a module after one definition and a member
    // list that nothing consumed.
    const Bytes first = aof({moduleStart("M"), definition(),
                             aomf::memberList({aomf::member(0x0002, 0, "a")}), {0x00}});
    EXPECT_EQ(support::convert(first).report.result, CONVERT_UNHANDLED_RECORD);

    // The next conversion numbers from 0xFFFF and finds no member list: a
    // kind 0x23 record then has the count byte 0x01 and no members.
    const Bytes second = aof({moduleStart("M"), aomf::typeWithMembers(0x0002, 0)});
    EXPECT_EQ(support::convertOk(second),
              cat({kStartM1, {0x20, 0x0E, 0x00, 0x0C, 0x06, 0xFF, 0xFF, 0x00, 0x00, 0x05, 0x01,
                              0x00, 0x02, 0x01, 0x00, 0x00, 0x47}}));
}

// ---------------------------------------------------------------------------
// Own indices run from 0xFFFF down to 0x0080: 65,408 definitions per module.

constexpr std::size_t kMostDefinitions = 65408;

Bytes moduleOfDefinitions(std::size_t count) {
    Bytes input = aof({moduleStart("M")});
    const Bytes one = definition();
    input.reserve(input.size() + count * one.size());
    for (std::size_t i = 0; i < count; ++i)
        input.insert(input.end(), one.begin(), one.end());
    return input;
}

TEST(TypeNumbering, AModuleHoldsAtMost65408Definitions) {
    const Bytes out = support::convertOk(moduleOfDefinitions(kMostDefinitions));
    ASSERT_EQ(out.size(), kStartM1.size() + kMostDefinitions * kDefFFFF.size());
    EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 27), kDefFFFF);
    // The last one has own index 0x0080.
    EXPECT_EQ(Bytes(out.end() - 18, out.end()),
              (Bytes{0x20, 0x0F, 0x00, 0x0D, 0x06, 0x80, 0x00, 0x04, 0x00, 0x08, 0x01, 0x00,
                     0x04, 0x01, 0x00, 0x10, 0x20, 0x04}));
}

TEST(TypeNumbering, OneDefinitionMoreIsATypeDefinitionError) {
    const Bytes input = moduleOfDefinitions(kMostDefinitions + 1);
    support::Converted c = support::convert(input);
    ASSERT_TRUE(c.report.error.has_value());
    EXPECT_EQ(*c.report.error, InternalError::TypeDefinition);
    // It is the last record that fails.
    EXPECT_EQ(c.report.recordOffset, input.size() - definition().size());
}

TEST(TypeNumbering, AModuleEndMakesRoomAgain) {
    Bytes input = moduleOfDefinitions(kMostDefinitions);
    input = cat({input, moduleEnd(), definition()});
    const Bytes out = support::convertOk(input);
    EXPECT_EQ(Bytes(out.end() - 27, out.end()), cat({kEndM1, kDefFFFF}));
}

} // namespace
