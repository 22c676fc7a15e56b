// Writes the fuzzer's seed corpus: small AOMF files that each exercise one
// kind of record the converter handles (and a few it refuses), so that the
// fuzzer starts from inputs that get past the start byte and into every
// handler. The bundled example examples/blink.aof is added beside them by
// copying it; it holds all kinds together.
//
//   make_seed_corpus DIRECTORY
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "RecordBuilder.h"

namespace {

using namespace aomf;

// Each seed file is fileStart() followed by the given records joined in order, so every input
// except the one-record start-only seed goes past the start into the handlers.
Bytes aof(std::initializer_list<Bytes> records) {
    Bytes all = fileStart();
    for (const Bytes& r : records)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

// Drops the final byte of a whole file, so its last record stops one byte short. The
// truncated-code and truncated-chain seeds use it to reach the handlers' cut-short paths.
Bytes withoutLastByte(Bytes b) {
    b.pop_back();
    return b;
}

std::vector<std::pair<std::string, Bytes>> seeds() {
    // A module opening shared by the seeds that need one; it is built once, and each aof call
    // copies it in.
    const Bytes module = cat({moduleStart("M"), moduleAttribute('0')});
    // Names become file names and must stay unique. A repeated name would overwrite the earlier
    // seed, since each file is opened with trunc.
    return {
        {"start-only", fileStart()},
        {"module", aof({module, moduleEnd()})},
        {"module-attribute-2", aof({moduleStart("MOD"), moduleAttribute('1'), moduleEnd()})},
        {"two-modules", aof({moduleStart("A"), moduleEnd(), moduleEnd(), moduleStart("B"),
                             moduleEnd()})},
        {"scopes", aof({module, scopeOpen("main"), scopeOpen("0"), scopeClose(), scopeClose(),
                        scopeClose(), moduleEnd()})},
        {"passed-over", aof({passedOver(0x32, 3), passedOver(0x42, 1), passedOver(0x9A, 0),
                             passedOver(0x9C, 2), passedOver(0xC8, 1)})},
        {"code", aof({module, code(0x1234, 0x00012345, {0x00, 0xFF, 0x99})})},
        {"code-empty", aof({code(0, 0, {})})},
        {"symbols-named", aof({module, symbols(0x00, cat({namedSymbol(0x07, 0x120, 0x80, "?main"),
                                                          namedSymbol(0x04, 0x400, 0x04, "count")})),
                               symbols(0x01, namedSymbol(0x0E, 0x390, 0x01, "_LED"), 0x75)})},
        {"symbols-numbered", aof({symbols(0x03, numberedBody(cat({numberedSymbol(12, 0x120),
                                                                  numberedSymbol(14, 0x126)})))})},
        {"symbols-empty", aof({symbols(0x00, {}), symbols(0x03, numberedBody({}))})},
        {"symbols-bad-kind", aof({symbols(0x02, zeros(4))})},
        {"type-space", aof({module, spaceTyped(0x04, 0x03, 2)})},
        {"type-chain", aof({module, valueChain(0x05, {0, 0x00010000, 0x00020000}),
                            valueChain(0x80, {7}), valueChain(0x02, {})})},
        {"type-members-23", aof({module, memberList({member(0x04, 0, "period"),
                                                     member(0x80, 0x00010000, "next")}),
                                 typeWithMembers(0x00, 0x0000), typeWithMembers(0x00, 0x000B)})},
        {"type-members-25", aof({module, memberList({member(0x03, 0, "OFF"),
                                                     member(0x03, 0x00010000, "ON")}),
                                 namedWithMembers(0x00010000, "State"),
                                 namedWithMembers(0, "Empty")})},
        {"type-parameters", aof({module, typeWithParameters(0x05, 0x00, 0x02)})},
        {"type-bad-kind", aof({typeDefinition(0x24, zeros(4))})},
        {"unhandled", aof({module, byte(0x67), zeros(3)})},
        {"truncated-code", withoutLastByte(aof({code(1, 2, {3, 4})}))},
        {"truncated-chain", withoutLastByte(aof({valueChain(0x05, {1, 2})}))},
    };
}

} // namespace

// Exits with 2 on wrong usage, 1 if any seed cannot be written, and 0 once all are written. The
// directory is not created here, so a missing one fails on the first seed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const auto& [name, bytes] : seeds()) {
        // For example, DIRECTORY "corpus" and seed "code-empty" give "corpus/code-empty.aof".
        const std::string path = std::string(argv[1]) + "/" + name + ".aof";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // This test catches a file that failed to open as well as a failed write, because writing
        // to an unopened stream sets its failbit. Seeds written before the failure are left in
        // place.
        if (!out) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
