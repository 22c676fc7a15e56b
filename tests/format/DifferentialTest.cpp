// The records that every command reads of an AOMF file are the records that
// its conversion translates: over the fuzzer's seeds and regressions, the
// benchmarks' generated files and the example cut short and altered, the
// reading of the .aof stops where the conversion stops, and up to there it
// gives the code and the symbols, in their modules and scopes, that the
// reading of the conversion's output gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "AomfGenerator.h"
#include "Converter.h"
#include "FileReading.h"
#include "TestSupport.h"

namespace {

using aomf::Bytes;
namespace fs = std::filesystem;

// What a reading gives of a file, record by record.
struct Contents : format::RecordConsumer {
    struct Symbol {
        bool line = false; // a line entry: no space, type or name
        std::string place;
        std::uint32_t address = 0, number = 0;
        std::uint32_t space = 0, type = 0;
        std::string name;
        bool operator==(const Symbol& o) const {
            return std::tie(place, address, number, space, type, name) ==
                   std::tie(o.place, o.address, o.number, o.space, o.type, o.name);
        }
    };
    struct Code {
        std::string place;
        std::uint32_t address;
        std::uint16_t firstWord;
        Bytes bytes;
        bool operator==(const Code& o) const {
            return std::tie(place, address, firstWord, bytes) ==
                   std::tie(o.place, o.address, o.firstWord, o.bytes);
        }
    };

    void beginRecord(const format::FramedRecord&) override {
        symbols_.clear();
        code_.clear();
        inSymbols_ = false;
    }
    void entries(const char* key) override {
        lines_ = std::string(key) == "lines";
        inSymbols_ = lines_ || std::string(key) == "symbols";
    }
    void beginEntry() override {
        if (inSymbols_) {
            symbols_.emplace_back();
            symbols_.back().line = lines_;
        }
    }
    void endEntries() override { inSymbols_ = false; }
    void number(const char* key, std::uint32_t value, int) override {
        if (!inSymbols_ || symbols_.empty())
            return;
        const std::string k = key;
        Symbol& s = symbols_.back();
        (k == "address" ? s.address : k == "number" ? s.number : k == "space" ? s.space : s.type) =
            value;
    }
    void text(const char*, format::ByteSpan chars) override {
        if (inSymbols_ && !symbols_.empty())
            symbols_.back().name.assign(chars.begin(), chars.end());
    }
    void code(const format::CodeFields& f) override {
        code_.push_back({"", f.address, f.firstWord, Bytes(f.code.begin(), f.code.end())});
    }
    void endRecord(const format::ScopeTracker& structure) override {
        const std::string place = format::scopePath(structure);
        for (Symbol& s : symbols_)
            symbols.push_back(s), symbols.back().place = place;
        for (Code& c : code_)
            codes.push_back(c), codes.back().place = place;
    }

    std::vector<Symbol> symbols;
    std::vector<Code> codes;
    std::uint64_t stopsAt = 0; // the first record that does not decode
    bool stops = false;

private:
    std::vector<Symbol> symbols_;
    std::vector<Code> code_;
    bool inSymbols_ = false;
    bool lines_ = false;
};

// Reads `file` to its first record that does not decode.
Contents read(const Bytes& file) {
    Contents contents;
    format::MemorySource source(file.data(), file.size());
    std::string why;
    const auto reading = marlock::openReading(source, why);
    if (!reading)
        return contents;
    format::FramedRecord r;
    while (reading->next(r, contents)) {
        if (!reading->fault().empty()) {
            contents.stops = true;
            contents.stopsAt = r.offset;
            break;
        }
    }
    return contents;
}

// The AOMF values of a named symbol as its conversion writes them.
Contents::Symbol translated(Contents::Symbol s) {
    if (!s.line) {
        s.space = CConverter::translateSpace(s.space);
        s.type = CConverter::translateType(s.type) & 0xFFFF;
        s.name = CConverter::translateSymbolName(s.name.substr(0, s.name.find('\0')));
    }
    return s;
}

void expectReadAsConverted(const Bytes& input) {
    const support::Converted c = support::convert(input);
    if (c.report.result == CONVERT_NOT_AOMF && !c.report.error)
        return; // of another format, or none: no conversion to hold it to
    const Contents in = read(input);
    const Contents out = read(c.output);
    const bool stops = c.report.error || c.report.result == CONVERT_UNHANDLED_RECORD;
    ASSERT_EQ(in.stops, stops) << "the reading and the conversion disagree on where to stop";
    if (stops) {
        EXPECT_EQ(in.stopsAt, c.report.recordOffset);
    }
    // What was read before the stop was converted: the output holds it,
    // and a record cut off by an internal error may have left more.
    ASSERT_LE(in.codes.size(), out.codes.size());
    for (std::size_t i = 0; i < in.codes.size(); ++i)
        ASSERT_EQ(in.codes[i], out.codes[i]) << "code record " << i;
    ASSERT_LE(in.symbols.size(), out.symbols.size());
    for (std::size_t i = 0; i < in.symbols.size(); ++i) {
        ASSERT_EQ(translated(in.symbols[i]), out.symbols[i]) << "symbol entry " << i;
    }
    if (!stops) {
        EXPECT_EQ(in.codes.size(), out.codes.size());
        EXPECT_EQ(in.symbols.size(), out.symbols.size());
    }
}

std::vector<fs::path> filesIn(const fs::path& directory) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ReadAsConverted, FuzzerInputs) {
    std::vector<fs::path> inputs = filesIn(MARLOCK_FUZZ_CORPUS);
    for (const fs::path& p : filesIn(MARLOCK_FUZZ_REGRESSIONS))
        inputs.push_back(p);
    ASSERT_GE(inputs.size(), 10u);
    for (const fs::path& path : inputs) {
        SCOPED_TRACE(path.string());
        expectReadAsConverted(support::readFile(path.string()));
    }
}

TEST(ReadAsConverted, GeneratedFiles) {
    for (const auto profile : {bench::Profile::Code, bench::Profile::Symbols,
                               bench::Profile::Types, bench::Profile::Mixed})
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("profile " + std::to_string(static_cast<int>(profile)) + " seed " +
                         std::to_string(seed));
            expectReadAsConverted(bench::AomfGenerator(profile, seed).file(96 * 1024));
        }
}

// The example cut after each of its bytes, and with each byte altered.
TEST(ReadAsConverted, TheExampleCutAndAltered) {
    const Bytes example = support::readFile(MARLOCK_EXAMPLE_AOF);
    for (std::size_t size = 1; size <= example.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size));
        expectReadAsConverted(Bytes(example.begin(), example.begin() + static_cast<long>(size)));
    }
    for (std::size_t at = 0; at < example.size(); ++at)
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF},
                                         std::uint8_t(example[at] ^ 0x80)}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " made " + std::to_string(value));
            Bytes altered = example;
            altered[at] = value;
            expectReadAsConverted(altered);
        }
}

} // namespace
