#include "AomfGenerator.h"

#include <algorithm>
#include <functional>

namespace bench {

bool parseProfile(const std::string& word, Profile& profile) {
    if (word == "code")
        profile = Profile::Code;
    else if (word == "symbols")
        profile = Profile::Symbols;
    else if (word == "types")
        profile = Profile::Types;
    else if (word == "mixed")
        profile = Profile::Mixed;
    else
        return false;
    return true;
}

void RecordBuffer::begin(std::uint8_t type) {
    start_ = bytes.size();
    bytes.push_back(type);
    bytes.push_back(0); // the length field, filled in by end()
    bytes.push_back(0);
}

void RecordBuffer::wordLE(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void RecordBuffer::dwordBE(std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v >> 24));
    bytes.push_back(static_cast<std::uint8_t>(v >> 16));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes.push_back(static_cast<std::uint8_t>(v));
}

void RecordBuffer::name(const std::string& s) {
    bytes.push_back(static_cast<std::uint8_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
}

void RecordBuffer::end() {
    const std::size_t length = bytes.size() - start_ - 3 + 1; // content and checksum
    bytes[start_ + 1] = static_cast<std::uint8_t>(length);
    bytes[start_ + 2] = static_cast<std::uint8_t>(length >> 8);
    std::uint8_t sum = 0;
    for (std::size_t i = start_; i < bytes.size(); ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    bytes.push_back(static_cast<std::uint8_t>(-sum));
}

std::uint64_t Random::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t Random::between(std::uint32_t lo, std::uint32_t hi) {
    return lo + static_cast<std::uint32_t>(next() % (std::uint64_t{hi} - lo + 1));
}

namespace {
// Share of the input's bytes that each part takes, by profile: code,
// symbols, type definitions.
constexpr double kShares[][3] = {
    {0.90, 0.06, 0.04}, // code
    {0.06, 0.90, 0.04}, // symbols
    {0.06, 0.04, 0.90}, // types
    {0.45, 0.30, 0.25}, // mixed
};

// Modules of a real program are tens to hundreds of KiB of object code.
constexpr std::uint32_t kSmallestModule = 32 * 1024;
constexpr std::uint32_t kLargestModule = 512 * 1024;
// Far below the 65,408 own type indices a module may have.
constexpr std::uint32_t kMostTypesPerModule = 16000;
constexpr std::size_t kFlushAt = 1 << 20;

// The type codes of the predefined types.
constexpr std::uint16_t kPredefinedTypes[] = {0x00, 0x01, 0x02, 0x03, 0x04,
                                              0x05, 0x06, 0x07, 0x08, 0x0B};
// The memory-space codes that have an OMF XA counterpart.
constexpr std::uint8_t kSpaces[] = {0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                    0x0E, 0x0F, 0x11, 0x12, 0x13, 0x14};
const char* const kStems[] = {
    "main",  "init",  "uart", "timer", "buffer", "count", "index", "status",
    "flag",  "irq",   "handler", "read", "write", "send", "recv", "tx",
    "rx",    "config", "reg", "port",  "value",  "data",  "ptr",   "len",
    "temp",  "result", "error", "state", "mode", "ctrl",  "adc",   "pwm",
    "spi",   "i2c",   "crc",  "queue", "head",  "tail",  "next",  "prev",
};

template <typename T, std::size_t N>
const T& pick(Random& random, const T (&table)[N]) {
    return table[random.between(0, N - 1)];
}
} // namespace

AomfGenerator::AomfGenerator(Profile profile, std::uint64_t seed) : random_(seed) {
    for (int p = 0; p < kParts; ++p)
        share_[p] = kShares[static_cast<int>(profile)][p];
}

bool AomfGenerator::writeFile(std::FILE* file, std::uint64_t bytes) {
    return generate(bytes, [file](const std::vector<std::uint8_t>& part) {
        return std::fwrite(part.data(), 1, part.size(), file) == part.size();
    });
}

std::vector<std::uint8_t> AomfGenerator::file(std::uint64_t bytes) {
    std::vector<std::uint8_t> all;
    generate(bytes, [&all](const std::vector<std::uint8_t>& part) {
        all.insert(all.end(), part.begin(), part.end());
        return true;
    });
    return all;
}

bool AomfGenerator::generate(std::uint64_t bytes,
                             const std::function<bool(const std::vector<std::uint8_t>&)>& put) {
    RecordBuffer out;
    fileStart(out);
    std::uint64_t total = 0;
    while (total < bytes) {
        const std::uint64_t held = total + out.bytes.size();
        module(out, held < bytes ? bytes - held : 0);
        if (out.bytes.size() >= kFlushAt || total + out.bytes.size() >= bytes) {
            if (!put(out.bytes))
                return false;
            total += out.bytes.size();
            out.bytes.clear();
        }
    }
    return true;
}

void AomfGenerator::module(RecordBuffer& out, std::uint64_t left) {
    const std::size_t start = out.bytes.size();
    // A small file is one small module.
    const std::uint64_t size =
        std::min<std::uint64_t>(random_.between(kSmallestModule, kLargestModule), left);
    moduleStart(out);
    for (std::uint32_t i = random_.between(1, 3); i > 0; --i)
        passedOver(out);
    while (out.bytes.size() - start < size && definedTypes_ < kMostTypesPerModule) {
        const Part p = nextPart();
        const std::size_t before = out.bytes.size();
        part(out, p);
        written_[p] += out.bytes.size() - before;
    }
    moduleEnd(out);
}

// The part furthest behind its share comes next, so every stretch of the
// file has the profile's proportions.
AomfGenerator::Part AomfGenerator::nextPart() const {
    Part next = CodePart;
    for (int p = 1; p < kParts; ++p)
        if (written_[p] / share_[p] < written_[next] / share_[next])
            next = static_cast<Part>(p);
    return next;
}

void AomfGenerator::part(RecordBuffer& out, Part p) {
    switch (p) {
    case CodePart:
        if (random_.chance(10))
            scope(out);
        else
            codeRecord(out);
        break;
    case SymbolPart:
        if (random_.chance(70))
            namedSymbols(out);
        else
            numberedSymbols(out);
        break;
    default:
        typeDefinition(out);
        break;
    }
}

void AomfGenerator::fileStart(RecordBuffer& out) {
    out.begin(0xC4);
    out.name("firmware");
    out.wordLE(0);
    out.end();
}

// 0xC0 with the module's name; mostly followed by the 0xC8 record whose
// first byte gives the module attribute.
void AomfGenerator::moduleStart(RecordBuffer& out) {
    out.begin(0xC0);
    out.name("module_" + std::to_string(moduleNumber_++));
    out.end();
    if (random_.chance(80)) {
        out.begin(0xC8);
        out.byte(random_.chance(50) ? '0' : '1');
        out.name("XA-RC51 V2.3");
        out.end();
    }
    definedTypes_ = 0;
}

void AomfGenerator::moduleEnd(RecordBuffer& out) {
    out.begin(0xC6);
    out.byte(0x00);
    out.end();
}

// Mostly short runs of code between labels, some long functions and tables.
void AomfGenerator::codeRecord(RecordBuffer& out) {
    std::uint32_t size;
    const std::uint32_t kind = random_.between(1, 100);
    if (kind <= 70)
        size = random_.between(16, 128);
    else if (kind <= 95)
        size = random_.between(129, 512);
    else
        size = random_.between(1024, 16384);
    out.begin(0x66);
    out.wordLE(static_cast<std::uint16_t>(random_.between(0, 3)));
    out.wordLE(0);
    out.dwordBE(address_);
    for (std::uint32_t i = 0; i < size; i += 8) {
        std::uint64_t bits = random_.next();
        for (std::uint32_t j = i; j < size && j < i + 8; ++j, bits >>= 8)
            out.byte(static_cast<std::uint8_t>(bits));
    }
    out.end();
    address_ += size;
}

// Kinds 0x00 and 0x01: a few symbols of a function or a module, sometimes
// the long list of a module's public symbols.
void AomfGenerator::namedSymbols(RecordBuffer& out) {
    const std::uint32_t count =
        random_.chance(90) ? random_.between(1, 40) : random_.between(100, 600);
    out.begin(random_.chance(50) ? 0x72 : 0x75);
    out.byte(static_cast<std::uint8_t>(random_.between(0, 1)));
    for (std::uint32_t i = 0; i < count; ++i) {
        out.wordLE(0);
        out.wordLE(space());
        out.dwordBE(random_.between(0, 0xFFFFFF));
        out.wordLE(typeReference());
        out.name(symbolName());
    }
    out.end();
}

// Kind 0x03: line numbers with their addresses.
void AomfGenerator::numberedSymbols(RecordBuffer& out) {
    const std::uint32_t count = random_.between(8, 300);
    std::uint16_t line = static_cast<std::uint16_t>(random_.between(1, 2000));
    out.begin(0x72);
    out.byte(0x03);
    out.wordLE(0);
    out.wordLE(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        line = static_cast<std::uint16_t>(line + random_.between(1, 4));
        address_ += random_.between(2, 12);
        out.wordLE(line);
        out.dwordBE(address_);
    }
    out.end();
}

void AomfGenerator::typeDefinition(RecordBuffer& out) {
    const std::uint32_t kind = random_.between(1, 100);
    if (kind <= 35)
        memberListWithUser(out);
    else if (kind <= 55)
        spaceTyped(out);
    else if (kind <= 70)
        valueChain(out);
    else
        typeWithParameters(out);
}

void AomfGenerator::beginTypeDefinition(RecordBuffer& out, std::uint8_t kind) {
    out.begin(0x76);
    out.byte(kind);
    ++definedTypes_; // every 0x76 record uses up one type code
}

// A struct or enum: the member list (0x20), then the record that takes it,
// a struct (0x23) or a named type with its members (0x25).
void AomfGenerator::memberListWithUser(RecordBuffer& out) {
    const std::uint32_t members =
        random_.chance(85) ? random_.between(2, 12) : random_.between(13, 60);
    memberList(out, members);
    if (random_.chance(60)) {
        beginTypeDefinition(out, 0x23);
        out.wordLE(typeReference());
        out.wordLE(random_.chance(5) ? 11 : 0x0A); // 11: the members are not written
    } else {
        beginTypeDefinition(out, 0x25);
        out.dwordBE(members * 2 << 16);
        out.wordLE(0);
        out.name(identifier());
    }
    out.end();
}

void AomfGenerator::memberList(RecordBuffer& out, std::uint32_t members) {
    beginTypeDefinition(out, 0x20);
    out.wordLE(static_cast<std::uint16_t>(members));
    for (std::uint32_t i = 0; i < members; ++i)
        member(out, i * 2);
    out.end();
}

void AomfGenerator::member(RecordBuffer& out, std::uint32_t offset) {
    out.wordLE(0);
    out.wordLE(typeReference());
    out.dwordBE(offset << 16);
    out.name(identifier());
}

// A pointer into a memory space.
void AomfGenerator::spaceTyped(RecordBuffer& out) {
    beginTypeDefinition(out, 0x21);
    out.wordLE(space());
    out.wordLE(typeReference());
    out.byte(static_cast<std::uint8_t>(1u << random_.between(0, 2)));
    out.byte(0);
    out.end();
}

// An array: its dimensions and the element type. Most arrays have one
// dimension; a few have up to four.
void AomfGenerator::valueChain(RecordBuffer& out) {
    const std::uint32_t values = random_.chance(85) ? 1 : random_.between(2, 4);
    beginTypeDefinition(out, 0x22);
    out.byte(static_cast<std::uint8_t>(values));
    out.byte(0);
    out.wordLE(typeReference());
    for (std::uint32_t i = 0; i < values; ++i)
        out.dwordBE(random_.between(1, 256) << 16);
    out.end();
}

// A function type: its result type and two parameter bytes.
void AomfGenerator::typeWithParameters(RecordBuffer& out) {
    beginTypeDefinition(out, 0x26);
    out.wordLE(typeReference());
    out.byte(static_cast<std::uint8_t>(random_.between(0, 6)));
    out.byte(static_cast<std::uint8_t>(random_.between(0, 3)));
    out.end();
}

// A function's scope: 0x70 with its name ("0" for an anonymous block),
// its code, 0x71.
void AomfGenerator::scope(RecordBuffer& out) {
    out.begin(0x70);
    for (int i = 0; i < 10; ++i)
        out.byte(0);
    out.name(random_.chance(10) ? "0" : identifier());
    out.end();
    codeRecord(out);
    out.begin(0x71);
    out.wordLE(0);
    out.end();
}

void AomfGenerator::passedOver(RecordBuffer& out) {
    static constexpr std::uint8_t kTypes[] = {0x32, 0x42, 0x9A, 0x9C};
    out.begin(pick(random_, kTypes));
    for (std::uint32_t i = random_.between(4, 40); i > 0; --i)
        out.byte(static_cast<std::uint8_t>(random_.next()));
    out.end();
}

// Half of the references go to the predefined types, half to the types
// the module has defined so far.
std::uint16_t AomfGenerator::typeReference() {
    if (definedTypes_ > 0 && random_.chance(50))
        return static_cast<std::uint16_t>(0x80 + random_.between(0, definedTypes_ - 1));
    return pick(random_, kPredefinedTypes);
}

std::uint8_t AomfGenerator::space() { return pick(random_, kSpaces); }

// Names like tx_buffer, uart_init2, irq_handler_state; now and then a
// long one.
std::string AomfGenerator::identifier() {
    std::string name = pick(random_, kStems);
    std::uint32_t more = random_.between(0, 2);
    if (random_.chance(3))
        more += random_.between(3, 10);
    for (; more > 0; --more)
        name += std::string("_") + pick(random_, kStems);
    if (random_.chance(30))
        name += std::to_string(random_.between(0, 99));
    return name;
}

// Compiler-made names start with '?', C names with '_', assembler labels
// with neither.
std::string AomfGenerator::symbolName() {
    const std::uint32_t kind = random_.between(1, 100);
    if (kind <= 20)
        return "?" + identifier();
    if (kind <= 45)
        return "_" + identifier();
    return identifier();
}

} // namespace bench
