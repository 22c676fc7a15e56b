#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {

namespace {
// "cannot open: No such file or directory": the system's reason, in its words.
std::string because(const char* what, int error) {
    return what + std::string(": ") + std::strerror(error);
}
} // namespace

InputFile::InputFile(const std::string& path) : name_(path == "-" ? "standard input" : path) {
    if (path == "-") {
#if defined(_WIN32)
        // Text mode would end the input at a byte 0x1A and drop the 0x0D
        // before every 0x0A.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        file_ = stdin;
        return;
    }
    // A directory opens for reading on some systems and fails for another
    // reason (access denied) on others; either way, it is a directory.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        openFailure_ = because("cannot open", EISDIR);
        return;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        openFailure_ = because("cannot open", errno);
        return;
    }
    ownsFile_ = true;
}

InputFile::~InputFile() {
    if (ownsFile_)
        std::fclose(file_);
}

std::size_t InputFile::read(std::uint8_t* to, std::size_t count) {
    const std::size_t got = std::fread(to, 1, count, file_);
    if (got < count && std::ferror(file_))
        throw ReadError(because("cannot read", errno));
    return got;
}

} // namespace cli
