// The memory map of format/: runs per module, totals, first words, symbols
// by memory space, overlaps and their bytes, and the same map for an input
// and its conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AomfGenerator.h"
#include "CodeImage.h"
#include "FileReading.h"
#include "MemoryMap.h"
#include "RecordBuilder.h"
#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "TestSupport.h"

namespace {

using aomf::Bytes;
using aomf::cat;
using format::Format;
using format::MemoryMap;

// A source that cannot be read again, as a pipe.
class OnceSource : public format::ByteSource {
public:
    // Reads go straight to an inner MemorySource over the same bytes, so they arrive in the same
    // order as from MemorySource itself; only the kind of source given to MemoryMap::finish
    // differs.
    explicit OnceSource(const Bytes& bytes) : memory_(bytes.data(), bytes.size()) {}
    std::size_t readSome(std::uint8_t* to, std::size_t count) override {
        return memory_.readSome(to, count);
    }

private:
    format::MemorySource memory_;
};

// Feeds every framed record of `file` into a MemoryMap, then calls finish with the same source.
// From the MemorySource, overlap bytes come out Same or Differ; from OnceSource they stay
// NotCompared, as the overlap test checks.
MemoryMap mapOf(const Bytes& file, Format fileFormat, bool again = true) {
    MemoryMap map(fileFormat);
    format::MemorySource memory(file.data(), file.size());
    OnceSource once(file);
    // The cast gives both arms of the conditional one type, ByteSource&; without it the two
    // concrete classes have no common type.
    format::ByteSource& source = again ? static_cast<format::ByteSource&>(memory) : once;
    const auto reading = marlock::readingFrom(format::RecordScanner(source), fileFormat);
    format::FramedRecord r;
    // The fault is checked after each record, so a failure names the offset of the record that
    // caused it.
    while (reading->next(r, map))
        EXPECT_EQ(reading->fault(), "") << "offset " << r.offset;
    map.finish(source);
    return map;
}

// "START-END(BYTES,RECORDS)" for each run of a module.
std::string runsOf(const MemoryMap::Module& m) {
    std::string text;
    char run[64];
    for (const MemoryMap::Run& r : m.runs) {
        // A space goes before every run except the first, because the text is still empty only
        // then.
        std::snprintf(run, sizeof run, "%s%llX-%llX(%llu,%llu)", text.empty() ? "" : " ",
                      static_cast<unsigned long long>(r.start),
                      static_cast<unsigned long long>(r.end - 1),
                      static_cast<unsigned long long>(r.size()),
                      static_cast<unsigned long long>(r.records));
        text += run;
    }
    return text;
}

// Each code byte is 0xA5, so any two overlapping records built here always carry the same bytes.
Bytes codeAt(std::uint32_t address, std::size_t count, std::uint16_t firstWord = 1) {
    return aomf::code(firstWord, address, Bytes(count, 0xA5));
}

// M's records at 0x104 and 0x100 touch, so they merge into one run of 8 bytes. The record at 0x110
// leaves a gap and stays apart. N's record at 0x108 touches M's run but is mapped under N, because
// runs are kept per module.
TEST(MemoryMap, MergesTouchingRecordsOfOneModuleIntoRuns) {
    const Bytes input = cat({aomf::fileStart(), codeAt(0x10, 2),                 // outside
                             aomf::moduleStart("M"), codeAt(0x104, 4),
                             codeAt(0x100, 4),                                   // touches it
                             codeAt(0x110, 2, 7), aomf::moduleEnd(),
                             aomf::moduleStart("N"), codeAt(0x108, 4, 7),        // touches M
                             aomf::moduleEnd(), aomf::moduleStart("E"), aomf::moduleEnd()});
    const MemoryMap map = mapOf(input, Format::Aomf);
    ASSERT_EQ(map.modules().size(), 4u);
    // Module 0 holds the code before any module start, so inModule is false for it.
    EXPECT_FALSE(map.modules()[0].inModule);
    EXPECT_EQ(runsOf(map.modules()[0]), "10-11(2,1)");
    EXPECT_EQ(map.modules()[1].name, "M");
    EXPECT_EQ(runsOf(map.modules()[1]), "100-107(8,2) 110-111(2,1)");
    EXPECT_EQ(map.modules()[1].size, 10u);
    EXPECT_EQ(map.modules()[1].records, 3u);
    EXPECT_EQ(runsOf(map.modules()[2]), "108-10B(4,1)");
    EXPECT_EQ(map.modules()[3].name, "E"); // a module without code is listed still
    EXPECT_EQ(runsOf(map.modules()[3]), "");
    // The total is 2 + 10 + 4 = 16 bytes over 5 records. First word 1 covers 2 + 4 + 4 = 10 bytes,
    // and first word 7 covers 2 + 4 = 6 bytes in 2 records.
    EXPECT_EQ(map.size(), 16u);
    EXPECT_EQ(map.records(), 5u);
    ASSERT_EQ(map.firstWords().size(), 2u);
    EXPECT_EQ(map.firstWords()[0].word, 1);
    EXPECT_EQ(map.firstWords()[0].bytes, 10u);
    EXPECT_EQ(map.firstWords()[1].word, 7);
    EXPECT_EQ(map.firstWords()[1].bytes, 6u);
    EXPECT_EQ(map.firstWords()[1].records, 2u);
    // Touching is not overlapping: 0x108 begins exactly where M's run ends.
    EXPECT_TRUE(map.overlaps().empty());
}

// Only the low byte of the space word keys the count, so "c" with space 0x0107 is counted under 7
// with "b". The numbered kind-0x03 entry has no name and adds nothing.
TEST(MemoryMap, CountsNamedSymbolsByModuleAndSpace) {
    const Bytes input =
        cat({aomf::fileStart(), aomf::symbols(0x00, aomf::namedSymbol(0x0004, 1, 3, "a")),
             aomf::moduleStart("M"),
             aomf::symbols(0x01, cat({aomf::namedSymbol(0x0007, 1, 3, "b"),
                                      aomf::namedSymbol(0x0107, 2, 3, "c"),
                                      aomf::namedSymbol(0x0004, 3, 3, "d")})),
             aomf::symbols(0x03, aomf::numberedBody(aomf::numberedSymbol(1, 0x10))),
             aomf::moduleEnd()});
    const MemoryMap map = mapOf(input, Format::Aomf);
    ASSERT_EQ(map.modules().size(), 2u);
    EXPECT_EQ(map.modules()[0].symbolsBySpace, (std::map<std::uint8_t, std::uint64_t>{{4, 1}}));
    EXPECT_EQ(map.modules()[1].symbolsBySpace,
              (std::map<std::uint8_t, std::uint64_t>{{4, 1}, {7, 2}}));
}

// Record offsets: A at 12, B at 28, C at 43, D at 56.
Bytes overlapping() {
    // The file start is 12 bytes. Each code record is type, length, 2-byte first word, 2 zero
    // bytes, 4-byte address, code and checksum. So A takes 16 bytes and B begins at 28, B takes 15
    // and C begins at 43, and C takes 13 and D begins at 56.
    return cat({aomf::fileStart(), aomf::code(1, 0x200, {0x01, 0x02, 0x03, 0x04}), // A
                aomf::code(1, 0x202, {0x03, 0x04, 0x05}),                          // B
                aomf::code(1, 0x203, {0xFF}),                                      // C
                aomf::code(1, 0x300, {0x00})});                                    // D
}

// Pairs are listed in record order with an exclusive end. A and B share 0x202–0x203, where both
// hold 03 04. C's FF at 0x203 meets a 04 from both A and B. D touches nothing.
TEST(MemoryMap, NamesEveryOverlapAndWhetherItsBytesDiffer) {
    const MemoryMap map = mapOf(overlapping(), Format::Aomf);
    using B = MemoryMap::Bytes;
    const struct {
        std::uint64_t first, second, start, end;
        B bytes;
    } expected[] = {
        {12, 28, 0x202, 0x204, B::Same},   // 03 04 in both
        {12, 43, 0x203, 0x204, B::Differ}, // 04 / FF
        {28, 43, 0x203, 0x204, B::Differ}, // 04 / FF
    };
    ASSERT_EQ(map.overlaps().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const MemoryMap::Overlap& o = map.overlaps()[i];
        SCOPED_TRACE(format::overlapText(o));
        EXPECT_EQ(o.first, expected[i].first);
        EXPECT_EQ(o.second, expected[i].second);
        EXPECT_EQ(o.start, expected[i].start);
        EXPECT_EQ(o.end, expected[i].end);
        EXPECT_EQ(o.bytes, expected[i].bytes);
    }
    // The text shows the end inclusively, so the one-byte overlap reads "00000203 to 00000203".
    EXPECT_EQ(format::overlapText(map.overlaps()[1]),
              "the records at offsets 12 and 43 both place bytes at 00000203 to 00000203; the "
              "bytes there differ");
    // Overlapping bytes count once: A, B and C cover 0x200–0x204, which is 5 bytes, so the size is
    // 6 rather than 4 + 3 + 1 + 1 = 9.
    EXPECT_EQ(runsOf(map.modules()[0]), "200-204(5,3) 300-300(1,1)");
    EXPECT_EQ(map.size(), 6u);

    // From a source that cannot be read again, the bytes are not compared.
    const MemoryMap once = mapOf(overlapping(), Format::Aomf, false);
    ASSERT_EQ(once.overlaps().size(), 3u);
    EXPECT_EQ(once.overlaps()[0].bytes, MemoryMap::Bytes::NotCompared);
}

// 1,100 copies of one record overlap pairwise: 604,450 overlaps, of which
// the first 1,000 are listed and the rest counted, without a pass over all
// pairs per record.
TEST(MemoryMap, ListsAThousandOverlapsAndCountsTheRest) {
    Bytes input = aomf::fileStart();
    for (int i = 0; i < 1100; ++i)
        input = cat({input, codeAt(0x40, 8)});
    const MemoryMap map = mapOf(input, Format::Aomf);
    EXPECT_EQ(map.overlaps().size(), MemoryMap::kMostOverlaps);
    // Every pair of the 1,100 records overlaps: 1100 × 1099 / 2 = 604,450.
    EXPECT_EQ(map.overlaps().size() + map.overlapsNotListed(), 604450u);
    EXPECT_EQ(map.overlaps()[0].bytes, MemoryMap::Bytes::Same);
    // All the copies cover the same 8 addresses, so the size stays 8.
    EXPECT_EQ(map.size(), 8u);
}

TEST(MemoryMap, LeavesOutTheBytesPastTheTopOfTheAddressSpace) {
    // Starting at 0xFFFFFFFE, only 0xFFFFFFFE and 0xFFFFFFFF fit, leaving 3 of the 5 bytes past
    // the top. The record sits at offset 12, right after the file start.
    const Bytes input = cat({aomf::fileStart(), codeAt(0xFFFFFFFE, 5)});
    const MemoryMap map = mapOf(input, Format::Aomf);
    ASSERT_EQ(map.pastTheTop().size(), 1u);
    EXPECT_EQ(map.pastTheTop()[0].offset, 12u);
    EXPECT_EQ(map.pastTheTop()[0].bytes, 3u);
    EXPECT_EQ(runsOf(map.modules()[0]), "FFFFFFFE-FFFFFFFF(2,1)");
}

// A conversion carries every code record over with its address and first
// word, in its module: the map of an input and of its output agree.
TEST(MemoryMap, AnInputAndItsConversionHaveTheSameMap) {
    // Both profiles must give equal module names, runs, total size and first-word count for the
    // input and its OMF output. The input must also have no overlaps.
    for (const bench::Profile profile : {bench::Profile::Code, bench::Profile::Mixed}) {
        const Bytes input = bench::AomfGenerator(profile, 3).file(600 * 1024);
        const support::Converted c = support::convert(input);
        ASSERT_EQ(c.report.result, CONVERT_OK);
        const MemoryMap in = mapOf(input, Format::Aomf);
        const MemoryMap out = mapOf(c.output, Format::Omf);
        ASSERT_EQ(in.modules().size(), out.modules().size());
        EXPECT_GT(in.modules().size(), 2u);
        for (std::size_t i = 0; i < in.modules().size(); ++i) {
            EXPECT_EQ(out.modules()[i].name, in.modules()[i].name);
            EXPECT_EQ(runsOf(out.modules()[i]), runsOf(in.modules()[i]));
        }
        EXPECT_EQ(out.size(), in.size());
        EXPECT_EQ(out.firstWords().size(), in.firstWords().size());
        EXPECT_TRUE(in.overlaps().empty());
    }
}

// The example with each of its bytes altered, and cut one byte short: an
// input that converts with result 0 maps, and makes an image, as its
// conversion does, the converter's reading of records by their fields
// included.
format::CodeImage imageOf(const Bytes& file, Format fileFormat) {
    format::CodeImage image;
    format::MemorySource source(file.data(), file.size());
    const auto reading = marlock::readingFrom(format::RecordScanner(source), fileFormat);
    format::CodeImage::FileCode code(image, 0, true);
    format::FramedRecord r;
    while (reading->next(r, code))
        EXPECT_EQ(reading->fault(), "") << "offset " << r.offset;
    image.finish();
    return image;
}

TEST(MemoryMap, AnAlteredInputMapsAsItsConversionDoes) {
    const Bytes example = support::readFile(MARLOCK_EXAMPLE_AOF);
    std::size_t converted = 0;
    // Each pass XORs one byte with 0x5A. The extra pass, when `at` equals the size, drops the last
    // byte instead.
    for (std::size_t at = 0; at <= example.size(); ++at) {
        Bytes input = example;
        if (at == example.size())
            input.pop_back();
        else
            input[at] ^= 0x5A;
        const support::Converted c = support::convert(input);
        // Inputs that fail to convert, or convert with a result other than CONVERT_OK, are
        // skipped. Only those that convert are compared.
        if (c.report.error || c.report.result != CONVERT_OK)
            continue;
        ++converted;
        SCOPED_TRACE("byte " + std::to_string(at));
        const MemoryMap in = mapOf(input, Format::Aomf);
        const MemoryMap out = mapOf(c.output, Format::Omf);
        ASSERT_EQ(in.modules().size(), out.modules().size());
        for (std::size_t i = 0; i < in.modules().size(); ++i)
            EXPECT_EQ(runsOf(out.modules()[i]), runsOf(in.modules()[i]));
        ASSERT_EQ(in.firstWords().size(), out.firstWords().size());
        for (std::size_t i = 0; i < in.firstWords().size(); ++i)
            EXPECT_EQ(in.firstWords()[i].bytes, out.firstWords()[i].bytes);
        const format::CodeImage a = imageOf(input, Format::Aomf);
        const format::CodeImage b = imageOf(c.output, Format::Omf);
        ASSERT_EQ(a.pieces().size(), b.pieces().size());
        for (std::size_t i = 0; i < a.pieces().size(); ++i) {
            const auto& p = a.pieces()[i];
            const auto& q = b.pieces()[i];
            EXPECT_EQ(p.start, q.start);
            // Each piece is a pointer and a count, so both are copied into vectors before
            // comparing.
            EXPECT_EQ(Bytes(p.bytes, p.bytes + p.count), Bytes(q.bytes, q.bytes + q.count));
        }
    }
    // At least 200 altered inputs must convert; otherwise the comparisons above would prove
    // little.
    EXPECT_GT(converted, 200u);
}

} // namespace
