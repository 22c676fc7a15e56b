// web_inputs DIR: writes the inputs of the page's tests: a file of each
// profile of the benchmarks' generator (512 KiB; 8 MiB
// mixed, past the output's first blocks) and a large one (64 MiB,
// mixed) to cancel, and one of over a million records (80 MiB, types); a file whose last code record is cut short (internal
// error 2), one whose symbol record names a space that has no translation
// (internal error 6), one that is not AOMF at all, and an empty one.
#include <cstdio>
#include <string>

#include "AomfGenerator.h"
#include "RecordBuilder.h"

namespace {

bool write(const std::string& path, const aomf::Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    using namespace aomf;
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_inputs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes cutShort = [] {
        Bytes r = code(0x0000, 0x100, {0x12, 0x34, 0x56});
        r.resize(r.size() - 3);
        return r;
    }();
    const bool ok =
        write(dir + "/cut-short.aof", cat({fileStart(), moduleStart("MAIN"), cutShort})) &&
        write(dir + "/bad-space.aof",
              cat({fileStart(), moduleStart("MAIN"),
                   symbols(0x00, namedSymbol(0x00FE, 0x100, 0x0000, "x")), moduleEnd()})) &&
        write(dir + "/not-aomf.aof", {'h', 'e', 'l', 'l', 'o', '\n'}) &&
        write(dir + "/empty.aof", {});
    if (!ok) {
        std::perror(dir.c_str());
        return 1;
    }
    const struct {
        const char* name;
        bench::Profile profile;
        std::uint64_t bytes;
    } generated[] = {{"code", bench::Profile::Code, 512 << 10},
                     {"symbols", bench::Profile::Symbols, 512 << 10},
                     {"types", bench::Profile::Types, 512 << 10},
                     {"mixed", bench::Profile::Mixed, 8 << 20}, // past the output's first blocks
                     {"large", bench::Profile::Mixed, 64 << 20},
                     // Over a million records, for the records table.
                     {"many", bench::Profile::Types, 80 << 20}};
    for (const auto& g : generated) {
        const std::string path = dir + "/" + g.name + ".aof";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        bench::AomfGenerator generator(g.profile, 7);
        if (!file || !generator.writeFile(file, g.bytes) || std::fclose(file) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
