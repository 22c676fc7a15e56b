#include "InputFile.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <system_error>

#include "Files.h"
#include "SystemPath.h"
#include "Text.h"

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cli {
namespace {
// "cannot open: No such file or directory": the system's reason, in its words.
std::string because(const char* what, int error) {
    return what + std::string(": ") + std::strerror(error);
}
} // namespace

InputFile::InputFile(const std::string& path, Reading reading)
    : name_(path == "-" ? "standard input" : path) {
    if (path == "-") {
#if defined(_WIN32)
        // Text mode would end the input at a byte 0x1A and drop the 0x0D
        // before every 0x0A.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        file_ = stdin;
        findStart();
        return;
    }
    // A directory opens for reading on some systems and fails for another
    // reason (access denied) on others; either way, it is a directory.
    if (files::status(path).kind == files::Kind::Directory) {
        openFailure_ = because("cannot open", EISDIR);
        return;
    }
    file_ = openFile(path, "rb");
    if (!file_) {
        openFailure_ = because("cannot open", errno);
        return;
    }
    ownsFile_ = true;
    map(reading == Reading::Mapped);
}

InputFile::~InputFile() {
#if !defined(_WIN32)
    if (mapping_)
        munmap(mapping_, mappedSize_);
#endif
    if (ownsFile_)
        std::fclose(file_);
}

// Standard input open on a regular file can be read again, from where it
// stood when the program started.
void InputFile::findStart() {
#if defined(_WIN32)
    struct _stat64 info;
    const int fd = _fileno(file_);
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)
        return;
    const __int64 at = _lseeki64(fd, 0, SEEK_CUR);
#else
    struct stat info;
    const int fd = fileno(file_);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const off_t at = lseek(fd, 0, SEEK_CUR);
#endif
    if (at < 0)
        return;
    start_ = static_cast<std::uint64_t>(at);
    regular_ = true;
}

// A regular file can be read again; one of a known size is mapped whole
// when `whole`, unless that fails (no room in the address space, a system
// without mapping here): it is then read.
void InputFile::map(bool whole) {
#if defined(_WIN32)
    (void)whole; // Windows files are read in blocks
    struct _stat64 info;
    regular_ = _fstat64(_fileno(file_), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat info;
    if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    regular_ = true;
    if (!whole)
        return;
    if (info.st_size == 0) {
        mapped_ = true;
        return;
    }
    if (static_cast<std::uint64_t>(info.st_size) > SIZE_MAX)
        return;
    mappedSize_ = static_cast<std::size_t>(info.st_size);
    // The pages are read in at once, not one by one as they are touched.
    void* at = mmap(nullptr, mappedSize_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(file_), 0);
    if (at == MAP_FAILED)
        return;
    mapping_ = at;
    mapped_ = true;
#endif
}

bool InputFile::whole(format::ByteSpan& all) {
    if (!mapped_)
        return false;
    all = format::ByteSpan(static_cast<const std::uint8_t*>(mapping_), mappedSize_);
    return true;
}

std::size_t InputFile::readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) {
    if (mapped_) {
        if (offset >= mappedSize_)
            return 0;
        const std::size_t got = std::min<std::uint64_t>(count, mappedSize_ - offset);
        std::memcpy(to, static_cast<const std::uint8_t*>(mapping_) + offset, got);
        return got;
    }
    if (!regular_)
        return 0;
    std::size_t done = 0;
    while (done < count) {
#if defined(_WIN32)
        // The reads of the scan are over when a file is read again.
        if (_lseeki64(_fileno(file_), static_cast<__int64>(start_ + offset + done), SEEK_SET) < 0)
            return 0;
        const int got = _read(_fileno(file_), to + done, static_cast<unsigned>(count - done));
#else
        const ssize_t got = pread(fileno(file_), to + done, count - done,
                                  static_cast<off_t>(start_ + offset + done));
#endif
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return done;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t InputFile::readSome(std::uint8_t* to, std::size_t count) {
    for (;;) {
#if defined(_WIN32)
        const unsigned chunk = count > 0x40000000u ? 0x40000000u : static_cast<unsigned>(count);
        const int got = _read(_fileno(file_), to, chunk);
#else
        const ssize_t got = ::read(fileno(file_), to, count);
#endif
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw ReadError(because("cannot read", errno));
    }
}

} // namespace cli
