/*
 * Passes its two path arguments to fConvert, prints the result code, and exits 0 only on
 * CONVERT_OK, otherwise 1.
 */
#include <Marlock.h>

#include <cstdio>

int main(int argc, char** argv) {
    // Any other argument count exits with status 2 without converting.
    if (argc != 3)
        return 2;
    unsigned result = fConvert(argv[1], argv[2]);
    std::printf("result %u\n", result);
    return result == CONVERT_OK ? 0 : 1;
}
