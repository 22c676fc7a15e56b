// The limit that bench/run sets beside cp: the least a one-pass converter
// must do. It maps the source, sums every byte (as a checksum would) and
// writes the bytes out in blocks of 1 MiB, as marlock's writer does.
//
//   mapcopy SOURCE DESTINATION
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = 1 << 20;
volatile std::uint8_t sink;

int fail(const char* what) {
    std::fprintf(stderr, "mapcopy: %s: %s\n", what, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mapcopy SOURCE DESTINATION\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    struct stat status;
    if (in < 0 || ::fstat(in, &status) != 0)
        return fail(argv[1]);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return fail(argv[2]);
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    void* mapped = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0) : nullptr;
    if (mapped == MAP_FAILED)
        return fail(argv[1]);
    const auto* bytes = static_cast<const std::uint8_t*>(mapped);
    std::uint8_t sum = 0;
    for (std::size_t at = 0; at < size;) {
        const std::size_t count = size - at < kBlock ? size - at : kBlock;
        for (std::size_t i = 0; i < count; ++i) // vectorised by the compiler
            sum = static_cast<std::uint8_t>(sum + bytes[at + i]);
        const ssize_t written = ::write(out, bytes + at, count);
        if (written <= 0)
            return fail(argv[2]);
        at += static_cast<std::size_t>(written);
    }
    if (::close(out) != 0)
        return fail(argv[2]);
    sink = sum; // so that the sum is not left out
    return 0;
}
