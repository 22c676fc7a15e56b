#include "RecordWriter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "FileIdentity.h"
#include "InternalError.h"

using marlock::InternalError;

COutputStream::COutputStream() : block_(new std::uint8_t[kBlockSize]) {}

namespace {
#if defined(_WIN32)
// The system's reason as an error number, for the messages of the callers.
int errnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

// The file is opened so that it can be deleted while open: a command-line
// tool interrupted by Ctrl-C removes its unfinished output from another
// thread, where it cannot close this handle first.
std::FILE* openForWriting(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoFor(GetLastError());
        return nullptr;
    }
    // Truncated only when not empty, as below.
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle, &size) && size.QuadPart != 0)
        SetEndOfFile(handle);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file)
        _close(fd);
    return file;
}
#else
// Opens `path` for writing, created or truncated. An existing empty file is
// opened as it is, without the truncation that would change nothing: ext4
// takes a truncation to zero for a file being replaced and writes the new
// data to disk when the file is closed, which makes the close wait about as
// long as the whole conversion. (The command-line tool converts into an
// empty temporary file.)
std::FILE* openForWriting(const std::string& path) {
    if (isRegularFile(path)) {
        if (std::FILE* file = std::fopen(path.c_str(), "r+b")) {
            if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0)
                return file;
            std::fclose(file);
        }
    }
    return std::fopen(path.c_str(), "wb");
}
#endif
} // namespace

bool COutputStream::open(const std::string& path) {
    owned_.reset(openForWriting(path));
    if (!owned_)
        return false;
    std::setvbuf(owned_.get(), nullptr, _IONBF, 0);
    start(owned_.get());
    return true;
}

void COutputStream::attach(std::FILE* stream) {
    owned_.reset();
    start(stream);
}

void COutputStream::start(std::FILE* file) {
    file_ = file;
    used_ = 0;
    failed_ = false;
    error_ = 0;
}

void COutputStream::flushBlock() {
    if (used_ == 0 || !file_)
        return;
    errno = 0;
    if (std::fwrite(block_.get(), 1, used_, file_) != used_ && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    used_ = 0;
}

// A record that does not fit the rest of the block: the block is written
// first, and a record as large as a whole block goes straight to the file.
void COutputStream::writePastBlock(const std::uint8_t* bytes, std::size_t count) {
    flushBlock();
    if (count < kBlockSize) {
        std::memcpy(block_.get(), bytes, count);
        used_ = count;
        return;
    }
    errno = 0;
    if (file_ && std::fwrite(bytes, 1, count, file_) != count && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
}

bool COutputStream::close() {
    if (!file_)
        return !failed_;
    flushBlock();
    errno = 0;
    if (std::fflush(file_) != 0 && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    // A stream of the caller's stays open; the close of a file of ours
    // reports the last write errors.
    errno = 0;
    if (owned_ && std::fclose(owned_.release()) != 0 && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    file_ = nullptr;
    return !failed_;
}

COutputRecord::COutputRecord() = default;

// No primitive writes past the buffer. A record that would not fit is the
// fault of the input it comes from, so it is reported as the internal error
// of the handler that owns the record type. The other record types are
// bounded by construction. A name of more than 255 characters cannot be
// written without a count that disagrees with it, so it is refused alike.
void COutputRecord::overflow() const {
    switch (static_cast<OmfRecord>(bytes_[0])) {
    case OmfRecord::Code:
        marlock::fatalError(InternalError::CodeConversion);
    case OmfRecord::Symbols:
        marlock::fatalError(InternalError::SymbolDescription);
    case OmfRecord::TypeDefinition:
        marlock::fatalError(InternalError::TypeDefinition);
    default:
        throw std::logic_error("output record overflow");
    }
}

namespace {
// The plain sum of the bytes modulo 256, not its two's complement. Summing
// in a byte lets the compiler add many bytes at once.
std::uint8_t checksum(const std::uint8_t* bytes, std::uint32_t count) {
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return sum;
}
} // namespace

void COutputRecord::endRecord(COutputStream& out) {
    const std::uint8_t type = bytes_[0];
    const std::uint32_t emptyLength =
        type == static_cast<std::uint8_t>(OmfRecord::Symbols) ? 5 : 3;
    if (length_ == emptyLength)
        return; // nothing to say: the record is dropped
    const std::uint32_t after = length_ - 2; // bytes after the length field, checksum included
    bytes_[1] = static_cast<std::uint8_t>(after);
    bytes_[2] = static_cast<std::uint8_t>(after >> 8);
    if (type == static_cast<std::uint8_t>(OmfRecord::TypeDefinition))
        bytes_[3] = static_cast<std::uint8_t>(length_ - 4);
    bytes_[length_] = checksum(bytes_, length_);
    ++length_;
    out.write(bytes_, length_);
    if (length_ > dirty_)
        dirty_ = length_;
    length_ = 0;
}

// Only bytes below the high-water mark can differ from 0, so clearing
// them clears the whole buffer at the cost of the records actually made.
void COutputRecord::clearRecord() {
    std::memset(bytes_, 0, dirty_ > length_ ? dirty_ : length_);
    dirty_ = 0;
}
