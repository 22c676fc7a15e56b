// aomf_generate PROFILE SIZE SEED OUTPUT: writes an AOMF file of at least
// SIZE MiB (or KiB, with K after the number: 16K) in the proportions of
// PROFILE (code, symbols, types or mixed), the same bytes for the same seed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AomfGenerator.h"

int main(int argc, char** argv) {
    bench::Profile profile;
    if (argc != 5 || !bench::parseProfile(argv[1], profile)) {
        std::fprintf(stderr, "usage: aomf_generate code|symbols|types|mixed MIB|KIBK SEED OUTPUT\n");
        return 2;
    }
    char* unit = nullptr;
    const std::uint64_t count = std::strtoull(argv[2], &unit, 10);
    const std::uint64_t bytes = count << (*unit == 'K' ? 10 : 20);
    const std::uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    std::FILE* file = std::fopen(argv[4], "wb");
    if (!file) {
        std::perror(argv[4]);
        return 1;
    }
    bench::AomfGenerator generator(profile, seed);
    const bool written = generator.writeFile(file, bytes);
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
