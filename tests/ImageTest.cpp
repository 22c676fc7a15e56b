// The image of the code (format/CodeImage) and its writers: Intel HEX,
// S-records and binary images, with the expected text worked out by hand
// from the formats' record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "BinaryImage.h"
#include "CodeImage.h"
#include "IntelHex.h"
#include "RecordScanner.h"
#include "SRecord.h"

namespace {

using format::CodeImage;
using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::uint64_t address;
    Bytes bytes;
};

std::string intelHex(const std::vector<Chunk>& chunks, unsigned lineLength = 16) {
    format::StringSink sink;
    format::IntelHexWriter hex(sink, lineLength);
    for (const Chunk& c : chunks)
        hex.write(c.address, c.bytes.data(), c.bytes.size());
    hex.finish();
    return sink.text;
}

std::string sRecords(const std::vector<Chunk>& chunks, unsigned lineLength = 16,
                     const std::string& header = "") {
    std::uint64_t end = 0;
    for (const Chunk& c : chunks)
        end = std::max<std::uint64_t>(end, c.address + c.bytes.size());
    format::StringSink sink;
    format::SRecordWriter srec(sink, lineLength, format::SRecordWriter::addressBytesFor(end),
                               header);
    for (const Chunk& c : chunks)
        srec.write(c.address, c.bytes.data(), c.bytes.size());
    srec.finish();
    return sink.text;
}

TEST(IntelHex, RecordsAndTheirChecksums) {
    const struct {
        const char* label;
        std::vector<Chunk> chunks;
        unsigned lineLength;
        const char* text;
    } cases[] = {
        {"no code", {}, 16, ":00000001FF\n"},
        // 04 00 00 00 8F 00 01 20 sum to 0xB4: checksum 0x4C.
        {"one record", {{0x0000, {0x8F, 0x00, 0x01, 0x20}}}, 16,
         ":040000008F0001204C\n:00000001FF\n"},
        // Across the 64 KiB line: FFFE-FFFF, then the upper bits 0x0001,
        // then 0000-0001 of the next 64 KiB.
        {"across 64 KiB", {{0xFFFE, {0xAA, 0xBB, 0xCC, 0xDD}}}, 16,
         ":02FFFE00AABB9C\n:020000040001F9\n:02000000CCDD55\n:00000001FF\n"},
        // High addresses need the upper bits first.
        {"above 64 KiB", {{0x12345678, {0x5A}}}, 16,
         ":020000041234B4\n:015678005AD7\n:00000001FF\n"},
        // Contiguous chunks share lines; a gap starts a new one.
        {"chunks", {{0x10, {0x01, 0x02}}, {0x12, {0x03}}, {0x20, {0x04}}}, 16,
         ":03001000010203E7\n:0100200004DB\n:00000001FF\n"},
        {"line length 1", {{0x10, {0x01, 0x02}}}, 1,
         ":0100100001EE\n:0100110002EC\n:00000001FF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(intelHex(c.chunks, c.lineLength), c.text);
    }
}

// 255 bytes 0x01 in one record: FF + 255 = 0x1FE, checksum 0x02; the 256th
// byte in a record of its own.
TEST(IntelHex, LinesOf255Bytes) {
    std::string ones;
    for (int i = 0; i < 255; ++i)
        ones += "01";
    EXPECT_EQ(intelHex({{0x0000, Bytes(256, 0x01)}}, 255),
              ":FF000000" + ones + "02\n:0100FF0001FF\n:00000001FF\n");
}

TEST(SRecord, HeaderDataCountAndTermination) {
    const struct {
        const char* label;
        std::vector<Chunk> chunks;
        const char* text;
    } cases[] = {
        // Up to 0xFFFF: S1 and S9.
        {"16-bit", {{0x0010, {0xAA, 0xBB}}},
         "S0080000742E6162731F\nS1050010AABB85\nS5030001FB\nS9030000FC\n"},
        // Above: S2 and S8.
        {"24-bit", {{0x10000, {0x11}}},
         "S0080000742E6162731F\nS20501000011E8\nS5030001FB\nS804000000FB\n"},
        // A last address at 0xFFFFFF still fits S2; one across the 16 MiB
        // line needs S3 and S7.
        {"up to 16 MiB", {{0xFFFFFF, {0x12}}},
         "S0080000742E6162731F\nS205FFFFFF12EB\nS5030001FB\nS804000000FB\n"},
        {"across 16 MiB", {{0xFFFFFF, {0x12, 0x34}}},
         "S0080000742E6162731F\nS30700FFFFFF1234B5\nS5030001FB\nS70500000000FA\n"},
        {"no code", {}, "S0080000742E6162731F\nS5030000FC\nS9030000FC\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sRecords(c.chunks, 16, "t.abs"), c.text);
    }
}

// From 65,536 data records on, the count record is S6, with a 24-bit count.
TEST(SRecord, CountsManyRecordsWithS6) {
    const std::string text = sRecords({{0x0000, Bytes(65536, 0x00)}}, 1);
    EXPECT_NE(text.find("\nS604010000FA\nS9030000FC\n"), std::string::npos);
    EXPECT_EQ(text.find("S5"), std::string::npos);
}

CodeImage imageOf(const std::vector<Chunk>& records, bool lasting = true) {
    CodeImage image;
    std::uint64_t offset = 100;
    for (const Chunk& r : records) {
        format::CodeFields fields;
        fields.address = static_cast<std::uint32_t>(r.address);
        fields.code = format::ByteSpan(r.bytes.data(), r.bytes.size());
        image.add(0, offset, fields, lasting);
        offset += 100;
    }
    image.finish();
    return image;
}

std::string binary(const CodeImage& image, std::uint64_t start, std::uint64_t end,
                   std::uint8_t fill = 0xFF) {
    format::StringSink sink;
    format::writeBinary(sink, format::crop(image.pieces(), start, end), start, end, fill);
    return sink.text;
}

TEST(CodeImage, BinaryImagesFillTheGapsAndCropInsideRecords) {
    const std::vector<Chunk> records = {{0x12, {'c', 'd'}}, {0x10, {'a', 'b'}}, {0x16, {'e'}}};
    for (const bool lasting : {true, false}) {
        SCOPED_TRACE(lasting ? "bytes where they lie" : "bytes copied");
        const CodeImage image = imageOf(records, lasting);
        EXPECT_EQ(image.lowest(), 0x10u);
        EXPECT_EQ(image.end(), 0x17u);
        EXPECT_EQ(binary(image, 0x10, 0x17), "abcd\xFF\xFF" "e");
        EXPECT_EQ(binary(image, 0x11, 0x13, 0x00), "bc");
        EXPECT_EQ(binary(image, 0x0E, 0x19, 0x2A), "**abcd**e**");
        EXPECT_EQ(binary(image, 0x13, 0x13), "");
    }
}

// Where records overlap, the later one in the file wins; whether any bytes
// differ is known, listed or not.
TEST(CodeImage, TheLaterRecordWinsWhereRecordsOverlap) {
    const CodeImage same = imageOf({{0x10, {'a', 'b', 'c'}}, {0x11, {'b'}}});
    EXPECT_FALSE(same.differ());
    ASSERT_EQ(same.overlaps().size(), 1u);
    EXPECT_EQ(same.overlaps()[0].bytes, format::Overlap::Bytes::Same);
    EXPECT_EQ(binary(same, 0x10, 0x13), "abc");

    const CodeImage differ = imageOf({{0x10, {'a', 'b', 'c'}}, {0x0F, {'X', 'Y'}}, {0x12, {'Z'}}});
    EXPECT_TRUE(differ.differ());
    ASSERT_EQ(differ.overlaps().size(), 2u);
    EXPECT_EQ(differ.overlaps()[0].first, 100u);
    EXPECT_EQ(differ.overlaps()[0].second, 200u);
    EXPECT_EQ(differ.overlaps()[0].bytes, format::Overlap::Bytes::Differ);
    EXPECT_EQ(binary(differ, 0x0F, 0x13), "XYbZ");

    // 1,100 copies of one record, the last of them different: its overlaps
    // are past the listed thousand, and still tell; the two that differ
    // are listed after them.
    std::vector<Chunk> copies(1100, Chunk{0x40, {1, 2, 3}});
    copies.back().bytes = {1, 2, 4};
    const CodeImage many = imageOf(copies);
    ASSERT_EQ(many.overlaps().size(), format::kMostOverlaps + 1);
    EXPECT_TRUE(many.differ());
    const format::Overlap& conflict = many.overlaps().back();
    EXPECT_EQ(conflict.bytes, format::Overlap::Bytes::Differ);
    EXPECT_EQ(conflict.first, 100u);
    EXPECT_EQ(conflict.second, 110000u);
    EXPECT_EQ(many.overlapsNotListed(), 1100u * 1099 / 2 - format::kMostOverlaps - 1);
    EXPECT_EQ(binary(many, 0x40, 0x43), std::string("\x01\x02\x04", 3));
}

// The two records that differ at the lowest address where any do, however
// many lie at one place: each is held against the one before it that
// reaches furthest.
struct ConflictCase {
    const char* name;
    std::vector<Chunk> records; // at offsets 100, 200, ...
    std::uint64_t first = 0, second = 0; // 0: no two differ
};

class FirstConflict : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(FirstConflict, NamesTheRecordsThatDifferFirst) {
    const ConflictCase& c = GetParam();
    struct Extent {
        std::uint64_t start;
        const Bytes* bytes;
        std::uint32_t file;
        std::uint64_t offset;
        std::uint64_t end() const { return start + bytes->size(); }
    };
    std::vector<Extent> extents;
    for (std::size_t i = 0; i < c.records.size(); ++i)
        extents.push_back({c.records[i].address, &c.records[i].bytes, 0, 100 * (i + 1)});
    std::stable_sort(extents.begin(), extents.end(),
                     [](const Extent& a, const Extent& b) { return a.start < b.start; });
    const auto firstDifference = [](const Extent& a, const Extent& b, std::uint64_t start,
                                    std::uint64_t end) -> std::optional<std::uint64_t> {
        for (std::uint64_t at = start; at < end; ++at)
            if ((*a.bytes)[at - a.start] != (*b.bytes)[at - b.start])
                return at;
        return end;
    };
    const std::optional<format::Overlap> found = format::firstConflict(extents, firstDifference);
    EXPECT_EQ(imageOf(c.records).differ(), c.first != 0);
    if (c.first == 0) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, c.first);
    EXPECT_EQ(found->second, c.second);
    EXPECT_EQ(found->bytes, format::Overlap::Bytes::Differ);
}

INSTANTIATE_TEST_SUITE_P(
    CodeImage, FirstConflict,
    ::testing::Values(
        ConflictCase{"AllTheSame", {{0x10, {1, 2, 3, 4}}, {0x11, {2, 3}}, {0x12, {3, 4}}}},
        ConflictCase{"Touching", {{0x10, {1, 2}}, {0x12, {9, 9}}}},
        // The third differs from the first, which reaches past the second.
        ConflictCase{"PastTheOneBefore", {{0x10, {1, 2, 3, 4}}, {0x10, {1}}, {0x13, {5}}}, 100, 300},
        // A long record over small ones: the later small one differs.
        ConflictCase{"InsideALongRecord",
                     {{0x10, {1, 2, 3, 4, 5, 6}}, {0x11, {2}}, {0x14, {5}}, {0x15, {7}}},
                     100,
                     400},
        // Two conflicts: the one at the lower address is named, though its
        // records come later in the file.
        ConflictCase{"TheLowerAddress",
                     {{0x30, {1, 2}}, {0x31, {3}}, {0x10, {1, 2}}, {0x11, {4}}},
                     300,
                     400},
        // Records later in the file but lower in memory reach into it.
        ConflictCase{"ALaterRecordBelow", {{0x12, {1, 2}}, {0x10, {0, 0, 1, 3}}}, 100, 200}),
    [](const ::testing::TestParamInfo<ConflictCase>& info) { return info.param.name; });

TEST(CodeImage, SelectsByFirstWordAndKeepsTheBytesPastTheTopApart) {
    CodeImage image(0x0002);
    const Bytes a = {1}, b = {2, 3, 4};
    format::CodeFields first;
    first.firstWord = 1;
    first.address = 0x10;
    first.code = format::ByteSpan(a.data(), a.size());
    image.add(0, 12, first, true);
    format::CodeFields second;
    second.firstWord = 2;
    second.address = 0xFFFFFFFE;
    second.code = format::ByteSpan(b.data(), b.size());
    image.add(0, 30, second, true);
    image.finish();
    ASSERT_EQ(image.pieces().size(), 1u);
    EXPECT_EQ(image.pieces()[0].start, 0xFFFFFFFEu);
    EXPECT_EQ(image.pieces()[0].count, 2u);
    ASSERT_EQ(image.pastTheTop().size(), 1u);
    EXPECT_EQ(image.pastTheTop()[0].offset, 30u);
    EXPECT_EQ(image.pastTheTop()[0].bytes, 1u);
}

} // namespace

namespace {

// The plain sum that every OMF XA checksum is: type, both length bytes and
// every byte before the checksum, modulo 256; for records of every length
// up to 1,100 bytes and of the longest, all their bytes 0xFF.
TEST(FramedRecord, PlainSumOfLongRecords) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{9},
                                     std::size_t{1023}, std::size_t{1100}, std::size_t{65535}}) {
        for (std::size_t n = length > 1100 ? length : 1; n <= length; ++n) {
            const Bytes body(n, 0xFF);
            format::FramedRecord r;
            r.type = 0x06;
            r.length = static_cast<std::uint32_t>(n);
            r.body = format::ByteSpan(body.data(), body.size());
            const unsigned expected = 0x06 + (n & 0xFF) + (n >> 8) + 0xFF * (n - 1);
            ASSERT_EQ(r.plainSum(), expected % 256) << "length " << n;
        }
    }
}

} // namespace
