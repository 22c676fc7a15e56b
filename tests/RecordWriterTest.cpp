// The OMF XA record writer: framing, the inner length byte of type 0x20, the
// plain-sum checksum, the empty-record rule, the refusal of anything that
// would not fit the record buffer, and the block writer underneath.
#include "TestSupport.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "InternalError.h"
#include "RecordWriter.h"

namespace {

using aomf::Bytes;
using marlock::InternalError;
using marlock::InternalFailure;

class RecordWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(out.open(path_)); }

    // Everything written so far, once the stream is closed.
    Bytes written() {
        EXPECT_TRUE(out.close());
        return support::readFile(path_);
    }

    // The error with which `append` must be refused.
    template <typename Append>
    void expectRefused(Append append, InternalError error) {
        try {
            append();
            ADD_FAILURE() << "not refused";
        } catch (const InternalFailure& failure) {
            EXPECT_EQ(failure.error, error);
        }
    }

    COutputStream out;
    COutputRecord record{out};

private:
    support::TempDir dir_;
    std::string path_ = dir_.file("out.abs");
};

struct RecordCase {
    const char* what;
    std::uint8_t type;
    std::function<void(COutputRecord&)> append;
    Bytes expected;
};

TEST_F(RecordWriterTest, FramingAndPrimitives) {
    const RecordCase cases[] = {
        {"worked example: inner length 3, checksum AE", 0x20,
         [](COutputRecord& r) {
             r.putByte(0x06);
             r.putByte(0x80);
             r.putByte(0x00);
         },
         {0x20, 0x05, 0x00, 0x03, 0x06, 0x80, 0x00, 0xAE}},
        {"type 0x20 without payload is still written", 0x20, [](COutputRecord&) {},
         {0x20, 0x02, 0x00, 0x00, 0x22}},
        {"type 0x0A without payload is dropped", 0x0A, [](COutputRecord&) {}, {}},
        {"type 0x12 with its two fixed bytes only is dropped", 0x12,
         [](COutputRecord& r) {
             r.putByte(0x01);
             r.putByte(0x02);
         },
         {}},
        {"type 0x12 with one byte more is written", 0x12,
         [](COutputRecord& r) {
             r.putByte(0x01);
             r.putByte(0x02);
             r.putByte(0x03);
         },
         {0x12, 0x04, 0x00, 0x01, 0x02, 0x03, 0x1C}},
        {"empty name is its count byte alone", 0x0A,
         [](COutputRecord& r) { r.putName(""); }, {0x0A, 0x02, 0x00, 0x00, 0x0C}},
        {"name: count byte, characters, no terminator", 0x0A,
         [](COutputRecord& r) { r.putName("AB"); },
         {0x0A, 0x04, 0x00, 0x02, 0x41, 0x42, 0x93}},
        {"name ends at its first NUL", 0x0A,
         [](COutputRecord& r) { r.putName(std::string("ab\0cd", 5)); },
         {0x0A, 0x04, 0x00, 0x02, 0x61, 0x62, 0xD3}},
        {"word low byte first", 0x0A, [](COutputRecord& r) { r.putWordLE(0x1234); },
         {0x0A, 0x03, 0x00, 0x34, 0x12, 0x53}},
        {"double word low byte first", 0x06,
         [](COutputRecord& r) { r.putDwordLE(0x01020304); },
         {0x06, 0x05, 0x00, 0x04, 0x03, 0x02, 0x01, 0x15}},
        {"double word high byte first", 0x06,
         [](COutputRecord& r) { r.putDwordBE(0x01020304); },
         {0x06, 0x05, 0x00, 0x01, 0x02, 0x03, 0x04, 0x15}},
        {"putByte keeps the low 8 bits", 0x0A, [](COutputRecord& r) { r.putByte(0x1FF); },
         {0x0A, 0x02, 0x00, 0xFF, 0x0B}},
        // 0A + 03 + 00 + FF + F3 = 0x1FF: the plain sum, not its complement.
        {"checksum of bytes summing to 0x1FF", 0x0A,
         [](COutputRecord& r) {
             r.putByte(0xFF);
             r.putByte(0xF3);
         },
         {0x0A, 0x03, 0x00, 0xFF, 0xF3, 0xFF}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        COutputStream stream;
        COutputRecord one(stream);
        support::TempDir dir;
        ASSERT_TRUE(stream.open(dir.file("one.abs")));
        one.beginRecord(c.type);
        c.append(one);
        one.endRecord();
        ASSERT_TRUE(stream.close());
        EXPECT_EQ(support::readFile(dir.file("one.abs")), c.expected);
    }
}

TEST_F(RecordWriterTest, HundredBytePayload) {
    record.beginRecord(0x06);
    for (int i = 0; i < 100; ++i)
        record.putByte(0x01);
    record.endRecord();
    const Bytes bytes = written();
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0x06, 0x65, 0x00}));
    EXPECT_EQ(bytes.back(), 0xCF);
}

// A record after a dropped one starts afresh: nothing of the dropped one
// reaches the file.
TEST_F(RecordWriterTest, DroppedRecordLeavesNoTrace) {
    record.beginRecord(0x12);
    record.putByte(0x01);
    record.putByte(0x02);
    record.endRecord();
    EXPECT_EQ(record.length(), 5u); // left as it was until the next record
    record.beginRecord(0x0A);
    record.putByte(0x07);
    record.endRecord();
    EXPECT_EQ(record.length(), 0u);
    EXPECT_EQ(written(), (Bytes{0x0A, 0x02, 0x00, 0x07, 0x13}));
}

// The largest record the 16-bit length field can describe is 65,538 bytes;
// a byte more is refused with the internal error of the record's owner and
// changes nothing.
struct LargestCase {
    std::uint8_t type;
    std::size_t payload; // bytes that fill the record
    InternalError refusal;
    Bytes head;          // type, length field (and inner length)
    std::uint8_t checksum;
};

TEST_F(RecordWriterTest, LargestRecordAndOneByteMore) {
    const LargestCase cases[] = {
        {0x06, 65534, InternalError::CodeConversion, {0x06, 0xFF, 0xFF}, 0x04},
        {0x12, 65534, InternalError::SymbolDescription, {0x12, 0xFF, 0xFF}, 0x10},
        {0x20, 65533, InternalError::TypeDefinition, {0x20, 0xFF, 0xFF, 0xFD}, 0x1B},
    };
    for (const LargestCase& c : cases) {
        SCOPED_TRACE(int(c.type));
        COutputStream stream;
        COutputRecord big(stream);
        support::TempDir dir;
        ASSERT_TRUE(stream.open(dir.file("big.abs")));
        big.beginRecord(c.type);
        for (std::size_t i = 0; i < c.payload; ++i)
            big.putByte(0x00);
        expectRefused([&] { big.putByte(0x00); }, c.refusal);
        expectRefused([&] { big.putName("x"); }, c.refusal);
        EXPECT_EQ(big.length(), c.head.size() + c.payload);
        big.endRecord();
        ASSERT_TRUE(stream.close());

        const Bytes bytes = support::readFile(dir.file("big.abs"));
        ASSERT_EQ(bytes.size(), 65538u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.head.size()), c.head);
        EXPECT_EQ(bytes.back(), c.checksum);
    }
}

// Multi-byte appends are refused whole when they do not fit, not cut.
TEST_F(RecordWriterTest, WideAppendsNearTheEndAreRefusedWhole) {
    record.beginRecord(0x06);
    for (int i = 0; i < 65533; ++i)
        record.putByte(0x00);
    expectRefused([&] { record.putWordLE(0x1234); }, InternalError::CodeConversion);
    expectRefused([&] { record.putDwordBE(0x01020304); }, InternalError::CodeConversion);
    expectRefused([&] { record.putDwordLE(0x01020304); }, InternalError::CodeConversion);
    EXPECT_EQ(record.length(), 3u + 65533u);
    record.putByte(0x00); // the last byte still fits
}

// A name of 256 characters cannot be described by its count byte.
TEST_F(RecordWriterTest, OverlongNameIsRefused) {
    const struct {
        std::uint8_t type;
        InternalError refusal;
    } cases[] = {
        {0x06, InternalError::CodeConversion},
        {0x12, InternalError::SymbolDescription},
        {0x20, InternalError::TypeDefinition},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        record.beginRecord(c.type);
        const std::uint32_t before = record.length();
        expectRefused([&] { record.putName(std::string(256, 'n')); }, c.refusal);
        EXPECT_EQ(record.length(), before);
    }
}

// Length field 1 + 255 + 1 = 0x0101.
TEST_F(RecordWriterTest, NameOf255CharactersFits) {
    record.beginRecord(0x0A);
    record.putName(std::string(255, 'n'));
    record.endRecord();
    const Bytes bytes = written();
    ASSERT_EQ(bytes.size(), 1u + 2u + 1u + 255u + 1u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x0A, 0x01, 0x01, 0xFF}));
}

// A record is assembled where it will be written: one abandoned before its
// end, however large, is overwritten by the next and never reaches the file.
TEST_F(RecordWriterTest, AbandonedRecordLeavesNoTrace) {
    record.beginRecord(0x20);
    while (record.room() > 0)
        record.putByte(0xCD); // abandoned, never ended
    record.beginRecord(0x0A);
    record.putByte(0xEF);
    record.endRecord();
    EXPECT_EQ(written(), (Bytes{0x0A, 0x02, 0x00, 0xEF, 0xFB}));
}

// Records reach the file complete and in order however they fall on the
// stream's blocks, written by the stream's own thread once the first block
// is full: some 11 MiB in records of 44 bytes, with the largest records
// between them.
TEST_F(RecordWriterTest, ManyRecordsThroughTheBlockWriter) {
    // Each small record: 06 29 00, twenty pairs (v, -v), checksum 2F, since
    // the pairs add nothing to the sum.
    const auto small = [](std::uint8_t v) {
        Bytes r = {0x06, 0x29, 0x00};
        for (int i = 0; i < 20; ++i) {
            r.push_back(v);
            r.push_back(static_cast<std::uint8_t>(0x100 - v));
        }
        r.push_back(0x2F);
        return r;
    };
    Bytes expected;
    const auto writeSmall = [&](int count, int from) {
        for (int i = from; i < from + count; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            record.beginRecord(0x06);
            for (int k = 0; k < 20; ++k) {
                record.putByte(v);
                record.putByte(0x100 - v);
            }
            record.endRecord();
            const Bytes r = small(v);
            expected.insert(expected.end(), r.begin(), r.end());
        }
    };
    // The largest record, all zeros: 06 FF FF, 65,534 zeros, checksum 04.
    const auto writeLargest = [&] {
        record.beginRecord(0x06);
        std::memset(record.extend(65534), 0x00, 65534);
        record.endRecord();
        expected.insert(expected.end(), {0x06, 0xFF, 0xFF});
        expected.insert(expected.end(), 65534, 0x00);
        expected.push_back(0x04);
    };
    for (int round = 0; round < 8; ++round) {
        writeSmall(30000, round * 30000);
        writeLargest();
    }

    const Bytes bytes = written();
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected) << "records lost, cut or out of order";
}

// A write that fails is reported when the stream is closed, whether the
// output was written at the close or by the stream's thread before it.
TEST(OutputStreamTest, WriteFailureIsReportedAtClose) {
    if (!support::fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (std::size_t size : {std::size_t(5), 3 * COutputStream::kBlockSize + 5}) {
        SCOPED_TRACE(size);
        COutputStream out;
        ASSERT_TRUE(out.open("/dev/full"));
        const Bytes bytes(size, 0x04);
        out.write(bytes.data(), bytes.size());
        EXPECT_FALSE(out.close());
        EXPECT_TRUE(out.failed());
        EXPECT_EQ(out.error(), ENOSPC);
    }
}

} // namespace
