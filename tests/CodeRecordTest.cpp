// Code records 0x66 become output records 0x06: the same first word, address
// and code bytes, the two ignored bytes left out, the length one less.
#include "TestSupport.h"

namespace {

using aomf::Bytes;
using aomf::byte;
using aomf::cat;
using aomf::dwordBE;
using aomf::fileStart;
using aomf::record;
using aomf::wordLE;
using marlock::InternalError;

// A code record built field by field, with ignored bytes that are not zero
// so that leaving them out shows.
Bytes codeRecord(std::uint16_t firstWord, std::uint32_t address, const Bytes& code) {
    return record(0x66, cat({wordLE(firstWord), {0xEE, 0xDD}, dwordBE(address), code}));
}

// A run of code bytes that is not periodic in 256, for the long records.
Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * 7);
    return b;
}

TEST(CodeRecord, OneCodeByteGivesTwelveBytes) {
    // L = 10: first word bytes 34 12 and address bytes 00 01 23 45 stand in
    // the output in the order read.
    const Bytes out =
        support::convertOk(cat({fileStart(), codeRecord(0x1234, 0x00012345, {0xAB})}));
    EXPECT_EQ(out, (Bytes{0x06, 0x09, 0x00, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45, 0xAB,
                          0x6F}));
}

TEST(CodeRecord, EveryByteValuePassesUnchanged) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = std::uint8_t(i);
    const Bytes out = support::convertOk(cat({fileStart(), codeRecord(0xA55A, 0x89ABCDEF, all)}));
    // L = 265: length field 0x0108.
    EXPECT_EQ(out, cat({{0x06, 0x08, 0x01, 0x06, 0x5A, 0xA5, 0x89, 0xAB, 0xCD, 0xEF}, all, {0x84}}));
}

// The largest records: L = 65533 fills the 65,535-byte record exactly; 65534
// and 65535 give records of 65536 and 65537 bytes, which still convert.
struct LongCase {
    std::uint16_t length;
    Bytes head;
    std::uint8_t checksum;
};
void PrintTo(const LongCase& c, std::ostream* os) { *os << "L = " << c.length; }

class LongCodeRecord : public testing::TestWithParam<LongCase> {};

TEST_P(LongCodeRecord, Converts) {
    const LongCase& c = GetParam();
    const Bytes code = pattern(c.length - 9u);
    const Bytes input = codeRecord(0x1234, 0x00012345, code);
    ASSERT_EQ(input.size(), c.length + 3u);
    const Bytes out = support::convertOk(cat({fileStart(), input}));
    ASSERT_EQ(out.size(), c.length + 2u);
    EXPECT_EQ(out, cat({c.head, code, {c.checksum}}));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongCodeRecord,
    testing::Values(
        LongCase{65533, {0x06, 0xFC, 0xFF, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45}, 0xD8},
        LongCase{65534, {0x06, 0xFD, 0xFF, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45}, 0x85},
        LongCase{65535, {0x06, 0xFE, 0xFF, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45}, 0x39}));

// The code bytes are copied in runs; the end of the input must still be
// found exactly where reading one byte at a time would find it. The record
// spans the reader's 64 KiB block boundary.
TEST(CodeRecord, LongRecordCutShort) {
    const Bytes code = pattern(65533 - 9);
    const Bytes whole = cat({fileStart(), codeRecord(0x1234, 0x00012345, code)});
    const Bytes expected =
        cat({{0x06, 0xFC, 0xFF, 0x06, 0x34, 0x12, 0x00, 0x01, 0x23, 0x45}, code, {0xD8}});

    // Without its checksum the record still converts.
    EXPECT_EQ(support::convertOk(Bytes(whole.begin(), whole.end() - 1)), expected);
    // Without its last code byte as well it is a read failure.
    support::expectInternalError(Bytes(whole.begin(), whole.end() - 2),
                                 InternalError::FileReading);
}

// A length field of 9 leaves no code byte, and one below 9 cannot even hold
// the fixed fields. The fixed fields are present in the input, so only the
// length can be what fails; nothing of the record reaches the output.
class ShortCodeRecord : public testing::TestWithParam<std::uint16_t> {};

TEST_P(ShortCodeRecord, IsACodeConversionError) {
    const Bytes input = cat({fileStart(), {0x66}, wordLE(GetParam()), wordLE(0x1234), {0, 0},
                             dwordBE(0x00012345), {0x00}, aomf::moduleEnd()});
    support::Converted c = support::convert(input);
    ASSERT_TRUE(c.report.error.has_value());
    EXPECT_EQ(*c.report.error, InternalError::CodeConversion);
    EXPECT_EQ(c.output, cat({support::kFileHeader, support::banner()}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortCodeRecord, testing::Values(9, 8, 5, 1, 0));

} // namespace
