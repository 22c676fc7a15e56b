// libFuzzer target over the conversion core: each input is an AOMF source,
// converted through the internal entry, and every conversion must end with a
// result code or an internal error and leave an output that passes the
// checks of OutputChecks.h. Source and destination are memory files, so the
// fuzzer does not wear out the disk; the converter opens them by path as it
// opens any file.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Conversion.h"
#include "OutputChecks.h"

namespace {

// The path written into the header and end records.
const std::string kDestination = "C:\\t.abs";

struct MemoryFile {
    explicit MemoryFile(const char* name) : fd(memfd_create(name, 0)) {
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void write(const std::uint8_t* data, std::size_t size) const {
        if (ftruncate(fd, 0) != 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += std::size_t(n);
        }
    }

    fuzzcheck::Bytes read() const {
        struct stat s;
        if (fstat(fd, &s) != 0)
            std::abort();
        fuzzcheck::Bytes bytes(std::size_t(s.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n <= 0)
                std::abort();
            done += std::size_t(n);
        }
        return bytes;
    }

    int fd;
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile source("marlock-source");
    static const MemoryFile destination("marlock-destination");

    source.write(data, size);
    const marlock::ConversionReport report =
        marlock::convertFile(source.path, kDestination, destination.path);

    const fuzzcheck::Bytes input(data, data + size);
    const fuzzcheck::Bytes output = destination.read();
    std::string fault = fuzzcheck::checkConversion(input, report, output, kDestination.size(),
                                                   source.read());
    if (fault.empty())
        fault = fuzzcheck::decodeEveryRecord(input);
    if (fault.empty())
        fault = fuzzcheck::decodeEveryRecord(output);
    if (fault.empty())
        fault = fuzzcheck::inspectEveryWay(input);
    if (fault.empty())
        fault = fuzzcheck::inspectEveryWay(output);
    if (!fault.empty()) {
        std::fprintf(stderr, "conversion check failed: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
