// The two translation tables: AOMF type codes to OMF XA type indices and
// AOMF memory-space codes to OMF XA space codes. Both are checked over their
// whole domain, so a wrong or missing row cannot hide; the fatal codes are
// checked both as the failure the core raises and as the message and exit
// status that fConvert ends the process with.
#include "TestSupport.h"

#include <map>
#include <optional>

#include "Converter.h"

namespace {

using aomf::Bytes;
using marlock::InternalError;

// Runs `translate` and returns the internal error it raised, if any.
template <typename F>
std::optional<InternalError> failureOf(F translate) {
    try {
        translate();
    } catch (const marlock::InternalFailure& failure) {
        return failure.error;
    }
    return std::nullopt;
}

// Every type code below 0x80 that has a translation; all others are fatal.
// 0x01 gives 0x000A (not 0x0000) and no code gives 0x0009.
const std::map<std::uint32_t, std::uint32_t> kTypeTable = {
    {0x00, 0x0000}, {0x01, 0x000A}, {0x02, 0x0001}, {0x03, 0x0002},
    {0x04, 0x0003}, {0x05, 0x0004}, {0x06, 0x0005}, {0x07, 0x0006},
    {0x08, 0x0007}, {0x0B, 0x0008},
};

TEST(TranslateType, PredefinedCodesFollowTheTableAndTheRestBelow0x80IsFatal) {
    for (std::uint32_t code = 0; code < 0x80; ++code) {
        SCOPED_TRACE(testing::Message() << "type code 0x" << std::hex << code);
        auto row = kTypeTable.find(code);
        if (row != kTypeTable.end()) {
            EXPECT_EQ(CConverter::translateType(code), row->second);
        } else {
            EXPECT_EQ(failureOf([&] { CConverter::translateType(code); }),
                      InternalError::TypeConversion);
        }
    }
}

TEST(TranslateType, ModuleTypesCountDownFrom0xFFFF) {
    EXPECT_EQ(CConverter::translateType(0x80), 0xFFFFu);
    EXPECT_EQ(CConverter::translateType(0x81), 0xFFFEu);
    EXPECT_EQ(CConverter::translateType(0x100), 0xFF7Fu);
    EXPECT_EQ(CConverter::translateType(0xFFFF), 0x0080u);
}

// Every space code with a translation; all others are fatal.
const std::map<std::uint32_t, std::uint8_t> kSpaceTable = {
    {0x00, 0x00}, {0x02, 0x01}, {0x03, 0x01}, {0x04, 0x03}, {0x05, 0x00},
    {0x06, 0x00}, {0x07, 0x01}, {0x0E, 0x20}, {0x0F, 0x11}, {0x11, 0x04},
    {0x12, 0x03}, {0x13, 0x06}, {0x14, 0x11},
};

// The space word's second byte never matters, so each code is tried with
// several second bytes.
TEST(TranslateSpace, AllCodesFollowTheTableWhateverTheSecondByte) {
    for (std::uint32_t code = 0; code <= 0xFF; ++code) {
        for (std::uint32_t second : {0x00u, 0x01u, 0x02u, 0x80u, 0xFFu}) {
            const std::uint32_t word = second << 8 | code;
            SCOPED_TRACE(testing::Message() << "space word 0x" << std::hex << word);
            auto row = kSpaceTable.find(code);
            if (row != kSpaceTable.end()) {
                EXPECT_EQ(CConverter::translateSpace(word), row->second);
            } else {
                EXPECT_EQ(failureOf([&] { CConverter::translateSpace(word); }),
                          InternalError::SpaceTranslation);
            }
        }
    }
}

// A bad code inside a record stops the conversion with the same error.
TEST(TranslationFailures, BadCodesInRecordsStopTheConversion) {
    using namespace aomf;
    // The symbol's space 0x02 is fine, its type 0x7F is not.
    support::expectInternalError(
        cat({fileStart(), symbols(0x00, namedSymbol(0x0002, 0x1234, 0x007F, "x"))}),
        InternalError::TypeConversion);
    // A kind 0x21 definition with the space code 0x10.
    support::expectInternalError(cat({fileStart(), spaceTyped(0x0010, 0x0002, 1)}),
                                 InternalError::SpaceTranslation);
    // A kind 0x26 definition that refers to type code 0x09.
    support::expectInternalError(cat({fileStart(), typeWithParameters(0x0009, 0, 0)}),
                                 InternalError::TypeConversion);
}

} // namespace
