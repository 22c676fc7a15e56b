// Hostile input through the internal entry: the bundled example cut short at
// every offset and altered one byte at a time, a module made of the longest
// records of every kind, and whole inputs of the benchmarks' generator.
// Every conversion must end with a result code or an internal error and
// leave an output that passes the checks the fuzzer makes
// (fuzz/OutputChecks.h: record framing and checksums, the output's size
// bound, the source unchanged, and for a conversion that returns 0 an output
// in which `marlock check` finds no problem).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AomfGenerator.h"
#include "InputReader.h"
#include "OmfChecker.h"
#include "OutputChecks.h"
#include "RecordBuilder.h"
#include "TestSupport.h"

namespace {

using aomf::Bytes;
using aomf::cat;
using support::Converted;

std::string faultOf(const Bytes& input, const Converted& c) {
    return fuzzcheck::checkConversion(input, c.report, c.output, support::kDestination.size(),
                                      c.sourceAfter);
}

// The records a conversion wrote after its banner, without the end record.
std::vector<Bytes> recordsAfterBanner(const Converted& c) {
    std::vector<fuzzcheck::OutputRecord> records;
    if (!fuzzcheck::splitRecords(c.output, records).empty())
        return {}; // faultOf reports it
    if (!c.report.error && !records.empty())
        records.pop_back();
    std::vector<Bytes> converted;
    for (std::size_t i = 2; i < records.size(); ++i) {
        const auto first = c.output.begin() + std::ptrdiff_t(records[i].offset);
        converted.emplace_back(first, first + std::ptrdiff_t(records[i].size));
    }
    return converted;
}

std::string describe(const Converted& c) {
    return c.report.error ? marlock::internalErrorMessage(*c.report.error)
                          : "result " + std::to_string(c.report.result);
}

// ---------------------------------------------------------------------------
// The example, cut short and altered.

const Bytes& example() {
    static const Bytes bytes = support::readFile(MARLOCK_EXAMPLE_AOF);
    return bytes;
}

// Where each record of a well-framed input ends, with the record's type.
std::vector<std::pair<std::size_t, std::uint8_t>> recordEnds(const Bytes& in) {
    std::vector<std::pair<std::size_t, std::uint8_t>> ends;
    for (std::size_t at = 0; at + 3 <= in.size();) {
        const std::uint8_t type = in[at];
        at += 3 + (in[at + 1] | std::size_t(in[at + 2]) << 8);
        ends.emplace_back(at, type);
    }
    return ends;
}

// A cut input converts without an error when it ends at a record boundary,
// or lacks only the last byte of a record: the one read past the end that
// the reader tolerates stands in for it. The exception is a module start,
// which afterwards looks at the next record's type byte: one read too many.
bool cutEndsCleanly(const Bytes& in, std::size_t cut) {
    for (const auto& [end, type] : recordEnds(in))
        if (cut == end || (cut + 1 == end && type != 0xC0))
            return true;
    return false;
}

class ExampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(example().size(), 100u);
        ASSERT_EQ(recordEnds(example()).back().first, example().size()) << "not well framed";
        whole_ = support::convert(example());
        ASSERT_EQ(faultOf(example(), whole_), "");
        ASSERT_FALSE(whole_.report.error.has_value()) << describe(whole_);
        ASSERT_EQ(whole_.report.result, CONVERT_OK);
        records_ = recordsAfterBanner(whole_);
    }

    Converted whole_;
    std::vector<Bytes> records_;
};

// Cut at every offset, the conversion either finishes with the records of
// the whole records before the cut, or stops with an internal error after
// them; a record read on past the end of the input in any other way would
// finish where it must stop, or write what the whole input does not.
TEST_F(ExampleTest, EveryCutEndsWithTheRecordsBeforeItOrAnInternalError) {
    const Bytes& in = example();
    for (std::size_t cut = 1; cut < in.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        const Bytes input(in.begin(), in.begin() + std::ptrdiff_t(cut));
        const Converted c = support::convert(input);
        ASSERT_EQ(faultOf(input, c), "");
        const std::vector<Bytes> got = recordsAfterBanner(c);
        ASSERT_LE(got.size(), records_.size());
        if (cutEndsCleanly(in, cut)) {
            ASSERT_FALSE(c.report.error.has_value()) << describe(c);
            ASSERT_EQ(c.report.result, CONVERT_OK);
            ASSERT_EQ(got, std::vector<Bytes>(records_.begin(), records_.begin() + got.size()));
        } else {
            ASSERT_TRUE(c.report.error.has_value()) << describe(c);
            if (got.empty())
                continue;
            // Only the last record written can hold the byte of the
            // tolerated read.
            const std::size_t last = got.size() - 1;
            ASSERT_EQ(std::vector<Bytes>(got.begin(), got.begin() + last),
                      std::vector<Bytes>(records_.begin(), records_.begin() + last));
            ASSERT_EQ(got[last][0], records_[last][0]);
        }
    }
}

// Each byte set to 0x00, to 0xFF, with its top bit flipped and plus one. The
// last byte of every record of the example is a checksum (or, for 0xC6, a
// byte read and ignored), so changing it changes nothing.
TEST_F(ExampleTest, EveryByteAlteredEndsWithAResultOrAnInternalError) {
    const Bytes& in = example();
    std::vector<bool> ignored(in.size(), false);
    for (const auto& end : recordEnds(in))
        ignored[end.first - 1] = true;

    for (std::size_t at = 0; at < in.size(); ++at) {
        const std::uint8_t was = in[at];
        for (const std::uint8_t now : {std::uint8_t(0x00), std::uint8_t(0xFF),
                                       std::uint8_t(was ^ 0x80), std::uint8_t(was + 1)}) {
            if (now == was)
                continue;
            SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(now));
            Bytes input = in;
            input[at] = now;
            const Converted c = support::convert(input);
            ASSERT_EQ(faultOf(input, c), "");
            if (ignored[at]) {
                ASSERT_FALSE(c.report.error.has_value()) << describe(c);
                ASSERT_EQ(c.output, whole_.output);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The longest records of every kind, one after another in one module.

// After each long record a code record with one code byte, whose output is
// known: a long record read one byte too far or too short would misplace it.
const Bytes kMarker = aomf::code(0x0001, 0x00000000, {0x8F});
const Bytes kMarkerConverted = {0x06, 0x09, 0x00, 0x06, 0x01, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x8F, 0xA5};

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

std::string text(char first, std::size_t length, char rest) {
    return first + std::string(length - 1, rest);
}

// A member list of kind 0x20 with the given name lengths (member type char).
Bytes members(const std::vector<std::size_t>& nameLengths) {
    Bytes body = aomf::wordLE(std::uint16_t(nameLengths.size()));
    std::uint32_t value = 0;
    for (std::size_t n : nameLengths) {
        append(body, aomf::member(0x0003, value, std::string(n, 'm')));
        value += 0x00010000;
    }
    return aomf::typeDefinition(0x20, body);
}

std::vector<std::size_t> repeated(std::size_t count, std::size_t value, std::size_t last) {
    std::vector<std::size_t> v(count, value);
    v.push_back(last);
    return v;
}

// Kind 0x00 body of 65,533 bytes: 246 entries of 11 + 255 bytes and one of
// 11 + 86; the names begin with '?', so each keeps its length in the output.
Bytes longestNamedBody(char first, std::size_t nameLength, std::size_t count,
                       std::size_t lastNameLength) {
    Bytes body;
    for (std::size_t i = 0; i < count; ++i)
        append(body, aomf::namedSymbol(0x0004, std::uint32_t(i), 0x0003,
                                       text(first, nameLength, 'n')));
    append(body, aomf::namedSymbol(0x0004, 0xFFFF, 0x0003, text(first, lastNameLength, 'n')));
    return body;
}

Bytes longestNumberedBody() {
    Bytes entries;
    for (std::uint32_t i = 0; i < 10921; ++i)
        append(entries, aomf::numberedSymbol(std::uint16_t(i), i * 2));
    return aomf::numberedBody(entries);
}

std::vector<std::uint32_t> values(std::size_t count) {
    std::vector<std::uint32_t> v;
    for (std::size_t i = 0; i < count; ++i)
        v.push_back(std::uint32_t(i) << 16);
    return v;
}

struct LongCase {
    const char* what;
    Bytes before;       // records the long one needs before it
    Bytes longest;      // the long record
    std::uint16_t length;  // its length field
    std::vector<std::pair<std::uint8_t, std::size_t>> converted; // type and size of each output record
};

std::vector<LongCase> longCases() {
    const std::size_t kMost = 65535;
    std::vector<LongCase> cases = {
        // Passed over whole, whatever their length.
        {"0xC4", {}, aomf::passedOver(0xC4, kMost - 1), 65535, {}},
        {"0x32", {}, aomf::passedOver(0x32, kMost - 1), 65535, {}},
        {"0x42", {}, aomf::passedOver(0x42, kMost - 1), 65535, {}},
        {"0x9A", {}, aomf::passedOver(0x9A, kMost - 1), 65535, {}},
        {"0x9C", {}, aomf::passedOver(0x9C, kMost - 1), 65535, {}},
        {"0xC8", {}, aomf::passedOver(0xC8, kMost - 1), 65535, {}},
        // 65,526 code bytes: the output record is L + 2 bytes long.
        {"code", {}, aomf::code(0x1234, 0x00012345, Bytes(65526, 0x5A)), 65535, {{0x06, 65537}}},
        // The close passes over its whole length and carries the 255
        // characters of the open scope's name: 8 + 255 bytes each.
        {"scope close", aomf::scopeOpen(std::string(255, 'S')),
         aomf::record(0x71, Bytes(kMost - 1, 0x00)), 65535, {{0x0A, 263}, {0x0A, 263}}},
        // 5 + 246 * (10 + 255) + (10 + 86) + 1.
        {"named symbols", {}, aomf::symbols(0x00, longestNamedBody('?', 255, 246, 86)), 65535,
         {{0x12, 65292}}},
        // Names of 254 characters gain a '_': 247 entries of 265 bytes and
        // one of 11 + 67 in, 10 + 68 out. After 247 entries 77 bytes are
        // left before the checksum, one too few for the last entry, which
        // goes on in a second record: 5 + 247 * 265 + 1 and 5 + 78 + 1.
        {"named symbols that grow", {},
         aomf::symbols(0x01, longestNamedBody('a', 254, 247, 67), 0x75), 65535,
         {{0x12, 65461}, {0x12, 84}}},
        // Kind 0x03 takes 4 + 6n bytes, so 65,532 is its longest length:
        // 10,921 entries of 10 output bytes, 6,553 in the first record
        // (5 + 65,530 + 1), the other 4,368 in the second (5 + 43,680 + 1).
        {"numbered symbols", {}, aomf::symbols(0x03, longestNumberedBody()), 65532,
         {{0x12, 65536}, {0x12, 43686}}},
        // 255 members (254 of 9 + 248 bytes, one of 9 + 244) for a kind
        // 0x25 with a 255-character name: 267 bytes, 254 groups of 6 + 248,
        // one of 6 + 244 and the checksum.
        {"member list for 0x25", {}, members(repeated(254, 248, 244)), 65535,
         {}},
        {"named type with 255 members", {},
         aomf::namedWithMembers(0x00010000, std::string(255, 'T')), 0, {{0x20, 65034}}},
        // 254 members (253 of 9 + 249 bytes, one of 9 + 248) for a kind
        // 0x23: 16 bytes, 253 pairs of 3 + 249, one of 3 + 248, checksum.
        {"member list for 0x23", {}, members(repeated(253, 249, 248)), 65535, {}},
        {"type with 254 members", {}, aomf::typeWithMembers(0x0003, 0x0000), 0,
         {{0x20, 64024}}},
        // 7 bytes up to the own index, 11 of the kind, the checksum.
        {"0x21", {}, aomf::spaceTyped(0x0004, 0x0003, 2), 0, {{0x20, 19}}},
        {"0x26", {}, aomf::typeWithParameters(0x0005, 0x00, 0x02), 0, {{0x20, 18}}},
    };
    // 255 values: a chain of 255 records of 7 + 8 + 1 bytes.
    cases.push_back({"chain of 255", {}, aomf::valueChain(0x0005, values(255)), 0,
                     std::vector<std::pair<std::uint8_t, std::size_t>>(255, {0x20, 16})});
    return cases;
}

TEST(LongestRecords, ConvertOneAfterAnotherInOneModule) {
    const std::string moduleName(255, 'M');
    const std::vector<LongCase> cases = longCases();
    Bytes input = cat({aomf::fileStart(), aomf::moduleStart(moduleName)});
    for (const LongCase& c : cases) {
        // The length field is what the case claims (0: not a long record).
        if (c.length != 0) {
            ASSERT_EQ(c.longest[1] | c.longest[2] << 8, c.length) << c.what;
        }
        // A member list is consumed by the case after it, so no marker
        // stands between them.
        const bool memberList = c.longest[0] == 0x76 && c.longest[3] == 0x20;
        append(input, c.before);
        append(input, c.longest);
        if (!memberList)
            append(input, kMarker);
    }
    append(input, aomf::moduleEnd());

    const Converted converted = support::convert(input);
    ASSERT_EQ(faultOf(input, converted), "");
    ASSERT_FALSE(converted.report.error.has_value()) << describe(converted);
    ASSERT_EQ(converted.report.result, CONVERT_OK);

    const std::vector<Bytes> got = recordsAfterBanner(converted);
    std::size_t at = 0;
    auto expectRecord = [&](std::uint8_t type, std::size_t size, const char* what) {
        ASSERT_LT(at, got.size()) << what;
        EXPECT_EQ(got[at][0], type) << what << ", record " << at;
        EXPECT_EQ(got[at].size(), size) << what << ", record " << at;
        ++at;
    };
    // Module start and end carry the 255-character module name.
    expectRecord(0x0A, 263, "module start");
    for (const LongCase& c : cases) {
        for (const auto& [type, size] : c.converted)
            expectRecord(type, size, c.what);
        if (c.longest[0] == 0x76 && c.longest[3] == 0x20)
            continue;
        ASSERT_LT(at, got.size()) << c.what;
        EXPECT_EQ(got[at], kMarkerConverted) << "after " << c.what;
        ++at;
    }
    expectRecord(0x0A, 263, "module end");
    EXPECT_EQ(at, got.size());
}

// The module start looks at the next record's type byte and goes back. When
// that byte, or the attribute record, lies in the reader's next window (or
// block), going back means mapping (or reading) the earlier one again.
TEST(ModuleLookAhead, WorksAcrossTheReadersBlocks) {
    constexpr std::size_t kBlock = CInputReader::kFileStep;
    const Bytes start = aomf::fileStart();
    const Bytes module = aomf::moduleStart("N");
    // Scope record of kind 0 with attribute 2 for module N.
    const Bytes moduleConverted = {0x0A, 0x06, 0x00, 0x02, 0x00, 0x02, 0x01, 0x4E, 0x63};
    for (std::size_t lookAt : {kBlock - 2, kBlock - 1, kBlock, kBlock + 1}) {
        SCOPED_TRACE("next type byte at " + std::to_string(lookAt));
        const std::size_t padding = lookAt - start.size() - module.size() - 4;
        const Bytes input = cat({start, aomf::filler(padding + 4), module,
                                 aomf::moduleAttribute('1'), kMarker});
        ASSERT_EQ(input[lookAt], 0xC8);
        const Converted c = support::convert(input);
        ASSERT_EQ(faultOf(input, c), "");
        ASSERT_FALSE(c.report.error.has_value()) << describe(c);
        EXPECT_EQ(recordsAfterBanner(c), (std::vector<Bytes>{moduleConverted, kMarkerConverted}));
    }
}

// ---------------------------------------------------------------------------
// Whole inputs of the benchmarks' generator: modules with attribute records,
// scopes, code, symbols of every converted kind and type definitions of all
// six kinds, in the proportions of each profile.

// One module of the smallest size a module of a real program has.
Bytes generated(bench::Profile profile, std::uint64_t seed) {
    return bench::AomfGenerator(profile, seed).file(40 * 1024);
}

// The problems, not the warnings, that marlock check finds, one per line.
std::string problemsIn(const Bytes& omf) {
    std::string problems;
    for (const format::Finding& f : format::checkOmfFile(omf.data(), omf.size()))
        if (f.isProblem())
            problems += "offset " + std::to_string(f.offset) + ": " + f.text + "\n";
    return problems;
}

TEST(GeneratedInputs, ConvertToOutputsInWhichCheckFindsNoProblem) {
    for (const bench::Profile profile : {bench::Profile::Code, bench::Profile::Symbols,
                                         bench::Profile::Types, bench::Profile::Mixed}) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("profile " + std::to_string(int(profile)) + ", seed " +
                         std::to_string(seed));
            const Bytes input = generated(profile, seed);
            ASSERT_GT(input.size(), 32u * 1024);
            const Converted c = support::convert(input);
            ASSERT_EQ(faultOf(input, c), "");
            ASSERT_FALSE(c.report.error.has_value()) << describe(c);
            ASSERT_EQ(c.report.result, CONVERT_OK);
            EXPECT_EQ(problemsIn(c.output), "");
        }
    }
}

} // namespace
