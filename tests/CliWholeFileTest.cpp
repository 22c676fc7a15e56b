// dump, symbols, map and image read a file as convert reads it, and fail a
// file they cannot read whole: each damage to the example, run through all
// four as a user runs them, gives the same line on standard error and exit
// status 1 after what could be read; image writes nothing then. What
// convert takes, they take.
#include <nlohmann/json.hpp>

#include "CliSupport.h"

namespace {

using namespace clitest;
using Json = nlohmann::json;

// The example with `bytes` in place of its bytes from `at` on, for `count`
// of them.
Bytes spliced(std::size_t at, std::size_t count, const Bytes& bytes) {
    Bytes file = support::readFile(MARLOCK_EXAMPLE_AOF);
    file.erase(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + count));
    file.insert(file.begin() + static_cast<long>(at), bytes.begin(), bytes.end());
    return file;
}

// The converted example with `value` at `at`, inside the record at
// `record`, whose checksum is made right again.
Bytes withOmfByte(const Bytes& abs, std::size_t record, std::size_t at, std::uint8_t value) {
    Bytes file = abs;
    file[at] = value;
    const std::size_t checksum = record + 2 + (file[record + 1] | file[record + 2] << 8);
    std::uint8_t sum = 0;
    for (std::size_t i = record; i < checksum; ++i)
        sum = static_cast<std::uint8_t>(sum + file[i]);
    file[checksum] = sum;
    return file;
}

struct Damage {
    const char* label;
    const char* file;
    // Makes the file in the test's directory, where blink.aof and blink.abs
    // lie; "" when all four read it whole.
    Bytes (*make)(const Bytes& aof, const Bytes& abs);
    const char* error;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.label; }

const Damage kDamages[] = {
    // The example's offset 79 is the scope open record 0x70 of main, after
    // main's code; a module attribute record without content there, which
    // convert passes over, as any other.
    {"ModuleAttributeWithoutContent", "c8.aof",
     [](const Bytes&, const Bytes&) { return spliced(79, 0, {0xC8, 0x01, 0x00, 0x37}); }, ""},
    // The converted file (recording blink.abs) cut inside the scope open
    // record of main (at 146).
    {"OmfCutInsideARecord", "cut.abs",
     [](const Bytes&, const Bytes& abs) { return Bytes(abs.begin(), abs.begin() + 150); },
     "offset 146: record 0x0A (scope) does not decode: the file ends inside the record"},
    // The converted file without its end record (at 770, 14 bytes).
    {"OmfWithoutItsEndRecord", "noend.abs",
     [](const Bytes&, const Bytes& abs) { return Bytes(abs.begin(), abs.end() - 14); },
     "offset 770: the file does not end with an end record 0x04"},
    // In the converted file, main's code record (at 112) of a type no OMF XA
    // file has, the kind of BLINK's module start (at 84) unknown, and the
    // layout of the first symbol record (at 158) unknown, their checksums
    // right: what follows cannot be read as the file means it.
    {"OmfRecordOfAnUnknownType", "type.abs",
     [](const Bytes&, const Bytes& abs) { return withOmfByte(abs, 112, 112, 0x67); },
     "offset 112: record 0x67 (unknown) does not decode: its type is not one of an OMF XA file"},
    {"OmfScopeOfAnUnknownKind", "kind.abs",
     [](const Bytes&, const Bytes& abs) { return withOmfByte(abs, 84, 88, 7); },
     "offset 84: record 0x0A (scope) does not decode: scope kind 7 is unknown"},
    {"OmfSymbolsOfAnUnknownLayout", "layout.abs",
     [](const Bytes&, const Bytes& abs) { return withOmfByte(abs, 158, 162, 0x05); },
     "offset 158: record 0x12 (symbols) does not decode: symbol layout 0x05 is unknown"},
    // The example cut between records, before DELAY's module end at 609.
    {"AomfCutBetweenRecords", "cut.aof",
     [](const Bytes& aof, const Bytes&) { return Bytes(aof.begin(), aof.begin() + 609); },
     "offset 609: the file ends inside module \"DELAY\", before its module end record 0xC6"},
    // The example cut inside its last record.
    {"AomfCutInsideARecord", "inside.aof",
     [](const Bytes& aof, const Bytes&) { return Bytes(aof.begin(), aof.end() - 3); },
     "offset 609: record 0xC6 (module end) does not decode: the file ends inside the record"},
    // The example's second code record (at 44) of a type convert stops at.
    {"AomfRecordOfAnUnknownType", "unknown.aof",
     [](const Bytes& aof, const Bytes&) {
         Bytes file = aof;
         file[44] = 0x67;
         return file;
     },
     "offset 44: record 0x67 (unknown) does not decode: its type is unknown, and a conversion "
     "stops at it"},
    // A code byte of main (at 55) flipped: its record's checksum is wrong.
    {"AomfCodeByteFlipped", "flipped.aof",
     [](const Bytes& aof, const Bytes&) {
         Bytes file = aof;
         file[55] ^= 0x01;
         return file;
     },
     "offset 44: checksum 0x92 is wrong, expected 0x93"},
};

class WholeFile : public MarlockTool, public testing::WithParamInterface<Damage> {
protected:
    void SetUp() override {
        putExample();
        ASSERT_EQ(run("convert blink.aof").status, 0);
        put(GetParam().file, GetParam().make(contents("blink.aof"), contents("blink.abs")));
    }
};

TEST_P(WholeFile, EveryCommandSaysWhereAndWhyOrReadsItAll) {
    const Damage& d = GetParam();
    const std::string file = d.file;
    const bool whole = std::string(d.error).empty();
    for (const std::string command : {"dump", "symbols", "map", "image -o t.hex"}) {
        SCOPED_TRACE(command);
        const Outcome r = run(command + " " + file);
        EXPECT_EQ(r.status, whole ? 0 : 1);
        if (whole) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                      "marlock: " + file + ": " + d.error + "\n");
            EXPECT_FALSE(exists("t.hex"));
            // What could be read is shown.
            if (command != "image -o t.hex") {
                EXPECT_NE(r.out, "");
            }
            // Quiet is not silent.
            EXPECT_EQ(run("-q " + command + " " + file).status, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, WholeFile, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.label); });

// What symbols lists of an AOMF file is what it lists of the file converted
// from it, a module attribute record without content notwithstanding.
TEST_F(MarlockTool, SymbolsOfAnAomfFileAndOfItsConversionAgree) {
    put("c8.aof", spliced(79, 0, {0xC8, 0x01, 0x00, 0x37}));
    ASSERT_EQ(run("convert c8.aof").status, 0);
    const Outcome aof = run("symbols --json c8.aof");
    const Outcome abs = run("symbols --json c8.abs");
    ASSERT_EQ(aof.status, 0);
    ASSERT_EQ(abs.status, 0);
    EXPECT_EQ(std::count(aof.out.begin(), aof.out.end(), '\n'), 8);
    EXPECT_EQ(std::count(abs.out.begin(), abs.out.end(), '\n'), 8);
}

// diff says where a file cut inside a record ends, and whether what it
// holds of the record is the same, instead of every byte differing.
TEST_F(MarlockTool, DiffSaysARecordIsCutShort) {
    putExample();
    ASSERT_EQ(run("convert blink.aof").status, 0);
    const Bytes abs = contents("blink.abs");
    const Bytes aof = contents("blink.aof");
    const struct {
        const char* file;
        Bytes bytes;
        const char* whole;
        const char* first; // the first line of the differences
    } cuts[] = {
        // Inside the scope record at 146 of the converted example: after its
        // content's first byte, inside its length field, after its type.
        {"cut.abs", Bytes(abs.begin(), abs.begin() + 150), "blink.abs",
         "offset 146 / 146  type 0x0A (scope)  cut: the file cut.abs ends inside the record, "
         "after 4 of its 12 bytes, which are the same in both"},
        {"length.abs", Bytes(abs.begin(), abs.begin() + 148), "blink.abs",
         "offset 146 / 146  type 0x0A (scope)  cut: the file length.abs ends inside the record, "
         "after 2 of its 12 bytes, which are the same in both"},
        {"type.abs", Bytes(abs.begin(), abs.begin() + 147), "blink.abs",
         "offset 146 / 146  type 0x0A (scope)  cut: the file type.abs ends inside the record, "
         "after 1 of its 12 bytes, which are the same in both"},
        // The example without the checksum of its last record (at 609),
        // which a conversion reads without it.
        {"checksum.aof", Bytes(aof.begin(), aof.end() - 1), "blink.aof",
         "offset 609 / 609  type 0xC6 (module end)  cut: the file checksum.aof ends inside the "
         "record, after 4 of its 5 bytes, which are the same in both"},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.file);
        put(cut.file, cut.bytes);
        const Outcome r = run(std::string("diff ") + cut.file + " " + cut.whole);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), cut.first);
    }
}

// Records that place different bytes at one address are named, with the
// address and both records, however many overlaps were listed before them:
// by image, which refuses them, and by map, which warns of them.
TEST_F(MarlockTool, ImageAndMapNameAConflictPastTheListedOverlaps) {
    Bytes file = cat({aomf::fileStart(), aomf::moduleStart("m")}); // 0, 12
    for (int i = 0; i < 50; ++i)                                    // 18, 33, ...: 1,225 overlaps
        file = cat({file, aomf::code(1, 0x100, {1, 2, 3})});
    file = cat({file, aomf::code(1, 0x5000, {9}), aomf::code(1, 0x5000, {8}), aomf::moduleEnd()});
    put("o.aof", file);
    const std::string conflict = "the records at offsets 768 and 781 both place bytes at 00005000 "
                                 "to 00005000; the bytes there differ";
    for (const char* args : {"image o.aof -o o.hex", "-q image o.aof -o o.hex"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("marlock: o.aof: " + conflict + "\n"), std::string::npos) << r.err;
        EXPECT_FALSE(exists("o.hex"));
    }
    // Under -q the image says why it refuses, not how many overlaps it
    // passed over.
    EXPECT_EQ(run("-q image o.aof -o o.hex").err.find("not listed"), std::string::npos);

    Outcome r = run("map o.aof");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("marlock: o.aof: warning: " + conflict + "\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("marlock: o.aof: warning: 225 more overlaps are not listed\n"),
              std::string::npos);
    r = run("map --json o.aof");
    const Json overlaps = Json::parse(r.out)["overlaps"];
    ASSERT_EQ(overlaps.size(), 1001u);
    EXPECT_EQ(overlaps.back()["offsets"], Json::parse("[768, 781]"));
    EXPECT_EQ(overlaps.back()["bytes"], "differ");
    EXPECT_EQ(Json::parse(r.out)["overlaps_not_listed"], 225);
}

} // namespace
