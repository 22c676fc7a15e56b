// Makes large AOMF inputs for the benchmarks: whole files of modules with
// code, symbol and type definition records in the proportions of a profile,
// every record valid, so that a conversion of them returns 0. The same seed
// gives the same bytes on every machine (the generator uses its own random
// numbers, not the standard library's distributions, whose results differ
// between implementations).
#ifndef MARLOCK_BENCH_AOMF_GENERATOR_H
#define MARLOCK_BENCH_AOMF_GENERATOR_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

enum class Profile { Code, Symbols, Types, Mixed };

// "code", "symbols", "types", "mixed"; false for any other word.
bool parseProfile(const std::string& word, Profile& profile);

// AOMF records appended to a byte buffer. Each record is framed here:
// type, length (content and checksum, low byte first), content, and a
// checksum that makes the record sum to 0, as AOMF tools write it.
class RecordBuffer {
public:
    void begin(std::uint8_t type);
    void byte(std::uint8_t b) { bytes.push_back(b); }
    void wordLE(std::uint16_t v);
    void dwordBE(std::uint32_t v);
    void name(const std::string& s);
    void end();

    std::vector<std::uint8_t> bytes;

private:
    std::size_t start_ = 0;
};

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A number from lo to hi, both included.
    std::uint32_t between(std::uint32_t lo, std::uint32_t hi);
    bool chance(unsigned percent) { return between(1, 100) <= percent; }

private:
    std::uint64_t state_;
};

class AomfGenerator {
public:
    AomfGenerator(Profile profile, std::uint64_t seed);

    // Writes a whole file of at least `bytes` bytes (it ends with the
    // module under way): the 0xC4 record, then modules.
    bool writeFile(std::FILE* file, std::uint64_t bytes);
    // The same file's bytes, for the tests.
    std::vector<std::uint8_t> file(std::uint64_t bytes);

    // Single parts, appended to `out`, for the micro benchmarks. Each
    // leaves the module state as a following record of the same part
    // expects it.
    void fileStart(RecordBuffer& out);
    void moduleStart(RecordBuffer& out);
    void moduleEnd(RecordBuffer& out);
    void codeRecord(RecordBuffer& out);
    void namedSymbols(RecordBuffer& out);
    void numberedSymbols(RecordBuffer& out);
    void memberListWithUser(RecordBuffer& out); // 0x20, then 0x23 or 0x25
    void spaceTyped(RecordBuffer& out);         // 0x21
    void valueChain(RecordBuffer& out);         // 0x22
    void typeWithParameters(RecordBuffer& out); // 0x26
    void scope(RecordBuffer& out);              // 0x70 and 0x71 around a code record
    void passedOver(RecordBuffer& out);         // 0x32, 0x42, 0x9A or 0x9C

private:
    enum Part { CodePart, SymbolPart, TypePart, kParts };

    // Hands the file to `put` a part at a time; false when `put` fails.
    bool generate(std::uint64_t bytes,
                  const std::function<bool(const std::vector<std::uint8_t>&)>& put);
    // A module of about `left` bytes when fewer are left to write than a
    // module of a real program takes.
    void module(RecordBuffer& out, std::uint64_t left);
    void part(RecordBuffer& out, Part p);
    void typeDefinition(RecordBuffer& out);
    void member(RecordBuffer& out, std::uint32_t offset);
    void memberList(RecordBuffer& out, std::uint32_t members);
    void beginTypeDefinition(RecordBuffer& out, std::uint8_t kind);
    std::uint16_t typeReference();
    std::uint8_t space();
    std::string identifier();
    std::string symbolName();
    Part nextPart() const;

    Random random_;
    double share_[kParts];
    std::uint64_t written_[kParts] = {};
    std::uint32_t definedTypes_ = 0; // 0x76 records in the current module
    std::uint32_t address_ = 0;
    std::uint32_t moduleNumber_ = 0;
};

} // namespace bench

#endif
