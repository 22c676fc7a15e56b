// Runs the real marlock binary's image command as a user runs it: the
// edge cases of the formats, the refusals, and the images read back by
// independent tools (srec_cat, srec_cmp and objcopy from binutils), which
// must find every code byte of the file at its address.
#include "CliSupport.h"

#include "AomfGenerator.h"

namespace {

using namespace clitest;

class Image : public MarlockTool {};

// goodInput(): the code bytes AA BB at 0x00012345, in t.aof. Worked out by
// hand: the upper bits 0x0001 (02 00 00 04 00 01 sum to 0x07: F9), the data
// record (02 23 45 00 AA BB sum to 0x1CF: 31); for S-records, the header
// with the file's name, an S2 record (06 01 23 45 AA BB sum to 0x1D4: 2B),
// the count 1 and the S8 termination.
TEST_F(Image, WritesEachFormat) {
    put("t.aof", goodInput());
    const struct {
        const char* args;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"image t.aof -o t.hex", "t.hex", ":020000040001F9\n:02234500AABB31\n:00000001FF\n"},
        {"image t.aof -o t.ihex", "t.ihex", ":020000040001F9\n:02234500AABB31\n:00000001FF\n"},
        {"image t.aof -o t.s28", "t.s28",
         "S0080000742E616F661F\nS206012345AABB2B\nS5030001FB\nS804000000FB\n"},
        {"image t.aof -O srec -o image.txt", "image.txt",
         "S0080000742E616F661F\nS206012345AABB2B\nS5030001FB\nS804000000FB\n"},
        {"image t.aof -o t.BIN", "t.BIN", "\xAA\xBB"},
        {"image t.aof -O binary --start 0x12340 -o a.img", "a.img", "\xFF\xFF\xFF\xFF\xFF\xAA\xBB"},
        {"image t.aof -O binary --end 0x12346 --gap-fill 0 -o b.img", "b.img", "\xAA"},
        {"image t.aof -o c.bin --start 0x12346 --end 0x12348 --gap-fill 0x5A", "c.bin",
         "\xBB\x5A"},
        {"image t.aof -o d.hex --start 0x12346", "d.hex",
         ":020000040001F9\n:01234600BBDB\n:00000001FF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        const Bytes written = contents(c.file);
        EXPECT_EQ(std::string(written.begin(), written.end()), c.bytes);
    }
    const Outcome r = run("image t.aof -O ihex -o -");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, ":020000040001F9\n:02234500AABB31\n:00000001FF\n");
}

// Records on either side of the 64 KiB and 16 MiB lines, and the shortest
// and longest lines: srec_cat reads each file and finds the same bytes.
// An image without code is written, with a warning that says why.
TEST_F(Image, SaysWhenAnImageHasNoCode) {
    put("t.aof", goodInput());
    put("none.aof", cat({aomf::fileStart(), aomf::moduleStart("m"), aomf::moduleEnd()}));
    const struct {
        const char* args;
        const char* file;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"image t.aof -o e.hex --first-word 0x1235", "e.hex", ":00000001FF\n",
         "t.aof: warning: no code record begins with the word 0x1235"},
        {"image none.aof -o n.bin", "n.bin", "", "none.aof: warning: there is no code record"},
        {"image t.aof -o s.bin --start 0x20000 --end 0x20002", "s.bin", "\xFF\xFF",
         "t.aof: warning: no code lies from 0x00020000 to before 0x00020002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "marlock: " + std::string(c.why) + "\n");
        const Bytes written = contents(c.file);
        EXPECT_EQ(std::string(written.begin(), written.end()), c.bytes);
    }
}

// A wrong checksum in an OMF XA file makes no image unless the user takes
// the records as they are.
TEST_F(Image, RefusesRecordsWithAWrongChecksum) {
    put("t.abs", cat({kHeaderT, support::banner(), kModuleStartM, withByte(kCode, 12, 0x00),
                      kModuleEndM, kEndT}));
    Outcome r = run("image t.abs -o t.hex");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: t.abs: offset 89: checksum 0x00 is wrong, expected 0x2A\n"
                     "marlock: t.abs: records with a wrong checksum make no image; nothing "
                     "written (--ignore-checksums takes them as they are)\n");
    EXPECT_FALSE(exists("t.hex"));
    r = run("image t.abs -o t.hex --ignore-checksums");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "marlock: t.abs: warning: offset 89: checksum 0x00 is wrong, expected 0x2A\n");
    EXPECT_EQ(readText(dir_.file("t.hex")), ":020000040001F9\n:02234500AABB31\n:00000001FF\n");
}

TEST_F(Image, LinesAndLimitsOfTheFormats) {
    Bytes code(600);
    for (std::size_t i = 0; i < code.size(); ++i)
        code[i] = static_cast<std::uint8_t>(i * 7);
    put("x.aof", cat({aomf::fileStart(), aomf::code(1, 0xFFF0, code),
                      aomf::code(1, 0xFFFFF0, code)}));
    for (const char* options : {"--line-length 1", "--line-length 255", ""}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(run(std::string("image x.aof -o x.hex ") + options).status, 0);
        ASSERT_EQ(run(std::string("image x.aof -o x.srec ") +
                      (std::string(options) == "--line-length 255" ? "--line-length 250"
                                                                    : options))
                      .status,
                  0);
#if !defined(_WIN32)
        EXPECT_EQ(shell(dir_.path(), "srec_cmp x.hex -intel x.srec"), 0);
        EXPECT_EQ(shell(dir_.path(), "srec_cat x.hex -intel -crop 0xFFF0 0x10248 -offset -0xFFF0 "
                                     "-o a.bin -binary"),
                  0);
        EXPECT_EQ(contents("a.bin"), code);
        EXPECT_EQ(shell(dir_.path(), "srec_cat x.srec -crop 0xFFFFF0 0x1000248 "
                                     "-offset -0xFFFFF0 -o b.bin -binary"),
                  0);
        EXPECT_EQ(contents("b.bin"), code);
#endif
    }
    // The 16 MiB line makes S3 records and the S7 termination.
    const std::string srec = readText(dir_.file("x.srec"));
    EXPECT_EQ(srec.substr(srec.size() - 16), "\nS70500000000FA\n");
    EXPECT_NE(srec.find("\nS3"), std::string::npos);
}

TEST_F(Image, OverlappingRecords) {
    // Offsets 12, 28 and 43: the second repeats bytes of the first, the
    // third differs from both.
    put("same.aof", cat({aomf::fileStart(), aomf::code(1, 0x10, {1, 2, 3, 4}),
                         aomf::code(1, 0x12, {3, 4, 5})}));
    put("differ.aof", cat({aomf::fileStart(), aomf::code(1, 0x10, {1, 2, 3, 4}),
                           aomf::code(1, 0x12, {3, 4, 5}), aomf::code(1, 0x13, {9})}));
    Outcome r = run("image same.aof -o same.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "marlock: same.aof: warning: the records at offsets 12 and 28 both place "
                     "bytes at 00000012 to 00000013; the bytes there are the same\n");
    EXPECT_EQ(contents("same.bin"), (Bytes{1, 2, 3, 4, 5}));

    put("differ.bin", {0x42});
    r = run("image differ.aof -o differ.bin");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "marlock: differ.aof: warning: the records at offsets 12 and 28 both place bytes "
              "at 00000012 to 00000013; the bytes there are the same\n"
              "marlock: differ.aof: the records at offsets 12 and 43 both place bytes at "
              "00000013 to 00000013; the bytes there differ\n"
              "marlock: differ.aof: the records at offsets 28 and 43 both place bytes at "
              "00000013 to 00000013; the bytes there differ\n"
              "marlock: differ.aof: records place different bytes at one address; nothing "
              "written (--allow-overlap takes the later record's bytes)\n");
    EXPECT_EQ(contents("differ.bin"), (Bytes{0x42}));
    EXPECT_EQ(listing(), (Names{"differ.aof", "differ.bin", "same.aof", "same.bin"}));

    r = run("-q image --allow-overlap differ.aof -o differ.bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(contents("differ.bin"), (Bytes{1, 2, 3, 9, 5}));
}

// The code of several files makes one image; where their records overlap,
// each is named with its file, and the later file wins.
TEST_F(Image, MakesOneImageOfSeveralFiles) {
    put("a.aof", cat({aomf::fileStart(), aomf::code(1, 0x10, {1, 2})}));   // record at 12
    put("b.aof", cat({aomf::fileStart(), aomf::code(1, 0x11, {9, 3, 4})})); // record at 12
    ASSERT_EQ(run("convert b.aof").status, 0);
    Outcome r = run("image a.aof b.abs -o ab.srec");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "marlock: ab.srec: the record at offset 12 of a.aof and that at offset 80 "
                     "of b.abs both place bytes at 00000011 to 00000011; the bytes there "
                     "differ\n"
                     "marlock: ab.srec: records place different bytes at one address; nothing "
                     "written (--allow-overlap takes the later record's bytes)\n");
    r = run("image --allow-overlap a.aof b.abs -o ab.srec");
    EXPECT_EQ(r.status, 0);
    // S0 holds "a.aof, b.abs": 0F 00 00 and those 12 bytes sum to 0x3E6;
    // S1 07 00 10 01 09 03 04 sums to 0x28.
    EXPECT_EQ(readText(dir_.file("ab.srec")), "S00F0000612E616F662C20622E61627319\n"
                                              "S107001001090304D7\n"
                                              "S5030001FB\nS9030000FC\n");
}

TEST_F(Image, RefusesWhatItCannotWrite) {
    put("t.aof", goodInput());
    put("top.aof", cat({aomf::fileStart(), aomf::code(1, 0xFFFFFFFF, {1, 2})})); // 12
    put("wide.aof", cat({aomf::fileStart(), aomf::code(1, 0x0, {1}), aomf::code(1, 0x4000000, {2})}));
    const Bytes good = goodInput();
    put("cut.aof", Bytes(good.begin(), good.end() - 9)); // inside the code record at 18
    put("empty.aof", {});
    put("t.hex", {0x42});
    makeDirectory("dir");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"image top.aof -o top.hex",
         "marlock: top.aof: offset 12: the record places 1 byte(s) past address 0xFFFFFFFF, "
         "where no image has room\n"},
        {"image wide.aof -o wide.bin",
         "marlock: wide.aof: the binary image from 0x00000000 to before 0x04000001 would take "
         "67108865 bytes, more than 67108864 (--max-size allows more; --start and --end take "
         "less)\n"},
        {"image cut.aof -o t.hex",
         "marlock: cut.aof: offset 18: record 0x66 (code) does not decode: the file ends inside "
         "the record\n"},
        {"image empty.aof -o t.hex", "marlock: empty.aof: the file is empty\n"},
        {"image missing.aof -o t.hex", "marlock: missing.aof: cannot open: No such file or directory\n"},
        {"image t.aof -O ihex -o dir", "marlock: t.aof: cannot write destination dir: Is a directory\n"},
        {"image t.aof -O ihex -o t.aof",
         "marlock: t.aof: cannot write destination t.aof: destination is the source file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(contents("t.hex"), (Bytes{0x42}));
    EXPECT_EQ(listing(), (Names{"cut.aof", "dir", "empty.aof", "t.aof", "t.hex", "top.aof",
                                "wide.aof"}));
    const Outcome r = run("image wide.aof -o wide.bin --max-size 65M");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(contents("wide.bin").size(), 0x4000001u);
}

TEST_F(Image, RefusesOptionsItCannotCarryOut) {
    put("t.aof", goodInput());
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"image t.aof", "image: name the image file with -o"},
        {"image -o t.hex", "image: name at least one file"},
        {"image - t.aof - -o t.hex", "image: standard input can be only one of the files"},
        {"image t.aof -o \"\"", "--output: an empty name names no file"},
        {"image t.aof -o t.img", "-O: the format of t.img cannot be told from its name; give "
                                 "ihex, srec, verilog or binary"},
        {"image t.aof -o -", "-O: the format of - cannot be told from its name; give ihex, srec, "
                             "verilog or binary"},
        {"image t.aof -O elf -o t.img", "-O: elf is none of ihex, srec, verilog and binary"},
        {"image t.aof -o t.hex --line-length 0",
         "--line-length: 0 is not a number of bytes from 1 to 255"},
        {"image t.aof -o t.hex --line-length 256",
         "--line-length: 256 is not a number of bytes from 1 to 255"},
        {"image t.aof -o t.srec --line-length 251",
         "--line-length: 251 is not a number of bytes from 1 to 250"},
        {"image t.aof -o t.bin --line-length 16", "--line-length: a binary image has no lines"},
        {"image t.aof -o t.hex --gap-fill 0", "--gap-fill: only a binary image has gaps to fill"},
        {"image t.aof -o t.bin --gap-fill 256", "--gap-fill: 256 is not a byte (0 to 0xFF)"},
        {"image t.aof -o t.hex --max-size 1M", "--max-size: only a binary image has a size to limit"},
        {"image t.aof -o t.bin --max-size lots",
         "--max-size: lots is not a size (such as 1048576, 0x100000 or 1M)"},
        {"image t.aof -o t.bin --max-size 5G",
         "--max-size: 5G is more than the address space holds (4G)"},
        {"image t.aof -o t.hex --start 0x100000001",
         "--start: 0x100000001 is not an address (0 to 0x100000000)"},
        {"image t.aof -o t.hex --start 0x20 --end 0x10", "--end: 0x10 comes before --start 0x20"},
        {"image t.aof -o t.hex --first-word 0x10000",
         "--first-word: 0x10000 is not a word (0 to 0xFFFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "marlock: " + std::string(c.err) +
                             "\nTry 'marlock image --help' for more information.\n");
    }
    EXPECT_EQ(listing(), (Names{"t.aof"}));
}

#if !defined(_WIN32)
// The bytes of every code record, read from the AOMF file here, not by the
// tool: address and code bytes of each record 0x66.
std::vector<std::pair<std::uint32_t, Bytes>> codeRecords(const Bytes& aof) {
    std::vector<std::pair<std::uint32_t, Bytes>> records;
    for (std::size_t at = 0; at + 3 <= aof.size();) {
        const std::size_t length = aof[at + 1] | aof[at + 2] << 8;
        if (aof[at] == 0x66) {
            const std::uint8_t* a = &aof[at + 7];
            const std::uint32_t address = std::uint32_t(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3];
            records.emplace_back(address, Bytes(aof.begin() + at + 11, aof.begin() + at + 2 + length));
        }
        at += 3 + length;
    }
    return records;
}

// The bytes of a Verilog memory file at their addresses: "@ADDRESS" sets
// the address of the next byte, each pair of hex digits is a byte.
std::vector<std::pair<std::uint64_t, int>> verilogBytes(const std::string& text) {
    std::vector<std::pair<std::uint64_t, int>> bytes;
    std::istringstream words(text);
    std::uint64_t address = 0;
    for (std::string word; words >> word;) {
        if (word[0] == '@') {
            address = std::stoull(word.substr(1), nullptr, 16);
        } else {
            bytes.emplace_back(address++, std::stoi(word, nullptr, 16));
        }
    }
    return bytes;
}

// The example and inputs of every profile of the generator: the image as
// Intel HEX, S-records and binary, each read back by srec_cat and objcopy,
// holds every code byte at its address; objcopy writes the same Verilog
// memory file.
TEST_F(Image, IndependentToolsReadTheImages) {
    std::vector<std::pair<std::string, Bytes>> inputs = {
        {"example", support::readFile(MARLOCK_EXAMPLE_AOF)}};
    for (const bench::Profile profile : {bench::Profile::Code, bench::Profile::Symbols,
                                         bench::Profile::Types, bench::Profile::Mixed}) {
        inputs.emplace_back("profile " + std::to_string(int(profile)),
                            bench::AomfGenerator(profile, 5).file(300 * 1024));
    }
    for (const auto& [label, aof] : inputs) {
        SCOPED_TRACE(label);
        put("in.aof", aof);
        ASSERT_EQ(run("convert in.aof").status, 0);
        const auto records = codeRecords(aof);
        ASSERT_FALSE(records.empty());
        std::uint32_t low = records[0].first, high = 0;
        for (const auto& [address, code] : records) {
            low = std::min(low, address);
            high = std::max<std::uint32_t>(high, address + std::uint32_t(code.size()));
        }
        for (const char* source : {"in.aof", "in.abs"}) {
            ASSERT_EQ(run(std::string("image ") + source + " -o x.hex").status, 0);
            ASSERT_EQ(run(std::string("image ") + source + " -o x.srec").status, 0);
            ASSERT_EQ(run(std::string("image ") + source + " -o x.bin --gap-fill 0").status, 0);
            EXPECT_EQ(shell(dir_.path(), "srec_cmp x.hex -intel x.srec"), 0);
            const std::string range = std::to_string(low) + " " + std::to_string(high);
            EXPECT_EQ(shell(dir_.path(), "srec_cmp x.bin -binary -offset " + std::to_string(low) +
                                             " x.hex -intel -fill 0 " + range),
                      0);
            for (const char* text : {"ihex x.hex", "srec x.srec"}) {
                EXPECT_EQ(shell(dir_.path(), std::string("objcopy -I ") + text +
                                                 " -O binary --gap-fill 0 o.bin && cmp -s o.bin "
                                                 "x.bin"),
                          0)
                    << text;
            }
            // A Verilog memory file holds the bytes that objcopy writes of
            // the Intel HEX into one, at the same addresses.
            ASSERT_EQ(run(std::string("image ") + source + " -o x.mem").status, 0);
            ASSERT_EQ(shell(dir_.path(), "objcopy -I ihex -O verilog x.hex o.v"), 0);
            EXPECT_EQ(verilogBytes(readText(dir_.file("x.mem"))),
                      verilogBytes(readText(dir_.file("o.v"))));
            const Bytes image = contents("x.bin");
            ASSERT_EQ(image.size(), high - low);
            for (const auto& [address, code] : records)
                ASSERT_TRUE(std::equal(code.begin(), code.end(), image.begin() + (address - low)))
                    << "the record at address " << address;
        }
    }
}
#endif

} // namespace
