#include "InputReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileIdentity.h"
#include "InternalError.h"
#include "SystemPath.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

using marlock::InternalError;

CInputReader::CInputReader() = default;

CInputReader::~CInputReader() { close(); }

bool CInputReader::open(const std::string& path) {
    owned_.reset(openFile(path, "rb"));
    if (!owned_)
        return false;
    // The reader keeps its own block buffer; a second one in stdio would
    // only copy every byte once more.
    std::setvbuf(owned_.get(), nullptr, _IONBF, 0);
    start(owned_.get());
    return true;
}

void CInputReader::attach(std::FILE* stream) {
    owned_.reset();
    start(stream);
}

void CInputReader::attach(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset,
                          bool more) {
    close();
    data_ = bytes;
    length_ = size;
    pos_ = 0;
    blockStart_ = offset;
    atEnd_ = failed_ = false;
    readError_ = 0;
    mapped_ = false;
    seekable_ = true;
    inMemory_ = true;
    more_ = more;
}

void CInputReader::start(std::FILE* file) {
    unmap();
    inMemory_ = more_ = false;
    file_ = file;
    std::uint64_t size = 0;
    seekable_ = isRegularFile(file, size);
    fileSize_ = size;
    pos_ = length_ = 0;
    blockStart_ = 0;
    atEnd_ = failed_ = false;
    readError_ = 0;
    mapped_ = false;
#if !defined(_WIN32)
    // A file on disk is read where it lies in memory: no copy into a block.
    // One that fits a block is read into it in one go instead: mapping and
    // unmapping cost more than the copy, most of all while other threads
    // run, whose processors must all forget the mapping.
    mapped_ = seekable_ && size > kBlockSize;
#endif
    // Only a source that cannot be repositioned keeps a look-back in front
    // of the block.
    const std::size_t blockSize = seekable_ ? kBlockSize : kLookBack + kBlockSize;
    if (!mapped_ && blockSize_ < blockSize) {
        block_.reset(new std::uint8_t[blockSize]);
        blockSize_ = blockSize;
    }
    data_ = mapped_ ? nullptr : block_.get();
}

void CInputReader::close() {
    unmap();
    owned_.reset();
    file_ = nullptr;
    data_ = nullptr;
    pos_ = length_ = 0;
    inMemory_ = more_ = false;
}

void CInputReader::unmap() {
#if !defined(_WIN32)
    if (window_)
        munmap(window_, windowLength_);
#endif
    window_ = nullptr;
    windowLength_ = 0;
}

// Maps the window that holds `offset`. At or past the end of the file the
// window is empty.
bool CInputReader::mapAt(std::uint64_t offset) {
#if defined(_WIN32)
    (void)offset;
    return false;
#else
    unmap();
    // Nothing is mapped at or past the end: the reads there meet the end.
    const std::uint64_t first = offset / kWindowSize * kWindowSize;
    if (offset >= fileSize_) {
        blockStart_ = offset;
        data_ = nullptr;
        pos_ = length_ = 0;
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(
        fileSize_ - first < kWindowSize ? fileSize_ - first : kWindowSize);
    // The pages are read in at once, not page by page as they are touched.
    void* window = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(file_),
                        static_cast<off_t>(first));
    if (window == MAP_FAILED) {
        readError_ = errno;
        blockStart_ = offset;
        data_ = nullptr;
        pos_ = length_ = 0;
        return false;
    }
    window_ = window;
    windowLength_ = length;
    data_ = static_cast<const std::uint8_t*>(window);
    blockStart_ = first;
    length_ = length;
    pos_ = static_cast<std::size_t>(offset - first);
    return true;
#endif
}

bool CInputReader::refill() {
    if (inMemory_)
        return false;
    if (mapped_)
        return mapAt(blockStart_ + length_);
    // What is kept stays in front of the new block, where a look-back finds it.
    const std::size_t keep = seekable_ ? 0 : std::min(length_, kLookBack);
    std::uint8_t* block = block_.get();
    std::memmove(block, block + length_ - keep, keep);
    blockStart_ += length_ - keep;
    pos_ = keep;
    // A file on disk is read up to the size it had when it was opened, as
    // a mapped one is, without a read that would only find its end; a read
    // that met the end is not tried again (a terminal would wait for
    // another end-of-file key).
    std::size_t wanted = kBlockSize;
    if (seekable_)
        wanted = blockStart_ >= fileSize_
                     ? 0
                     : static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize,
                                                                         fileSize_ - blockStart_));
    errno = 0;
    const std::size_t got = wanted > 0 && file_ && !std::feof(file_)
                                ? std::fread(block + keep, 1, wanted, file_)
                                : 0;
    if (got == 0 && file_ && std::ferror(file_))
        readError_ = errno ? errno : EIO;
    length_ = keep + got;
    return got > 0;
}

// The slow path of readByte: the block is used up.
std::uint8_t CInputReader::readPastBlock() {
    if (more_ && !failed_)
        throw NeedMore{};
    if (atEnd_ || failed_ || !(file_ || inMemory_))
        marlock::fatalError(InternalError::FileReading);
    if (refill())
        return data_[pos_++];
    // No byte left, or the file could not be read: this one read is
    // tolerated and yields 0xFF.
    atEnd_ = true;
    return 0xFF;
}

// The slow paths below take the value byte by byte, so that the block
// boundary and the end of the input fall where readByte puts them.
void CInputReader::readBytesPastBlock(std::uint8_t* dest, std::size_t count) {
    while (count > 0) {
        if (pos_ < length_) {
            std::size_t run = length_ - pos_ < count ? length_ - pos_ : count;
            std::memcpy(dest, data_ + pos_, run);
            pos_ += run;
            dest += run;
            count -= run;
        } else {
            *dest++ = readPastBlock();
            --count;
        }
    }
}

// Skips inside the block move the position only; longer ones go through
// readPastBlock once per block so that the end rule still holds.
void CInputReader::skipPastBlock(std::uint32_t count) {
    while (count > 0) {
        if (pos_ < length_) {
            std::size_t run = length_ - pos_ < count ? length_ - pos_ : count;
            pos_ += run;
            count -= static_cast<std::uint32_t>(run);
        } else {
            readPastBlock();
            --count;
        }
    }
}

std::uint16_t CInputReader::readWordBEPastBlock() {
    std::uint16_t high = readByte();
    return static_cast<std::uint16_t>(high << 8 | readByte());
}

std::uint16_t CInputReader::readWordLEPastBlock() {
    std::uint16_t low = readByte();
    return static_cast<std::uint16_t>(low | readByte() << 8);
}

std::uint32_t CInputReader::readDwordBEPastBlock() {
    std::uint32_t high = readWordBE();
    return high << 16 | readWordBE();
}

std::uint8_t CInputReader::peekByte() {
    std::uint64_t pos = tellInput();
    std::uint8_t b = readByte();
    seekInput(pos);
    return b;
}

// A NUL among the characters ends the name for every later use (comparison,
// copying, writing), so the name is cut there; the count byte still decides
// how many bytes are consumed.
std::string CInputReader::readName() {
    char chars[256];
    const std::size_t length = readName(chars);
    return std::string(chars, length);
}

std::size_t CInputReader::readCharsPastBlock(std::uint8_t count, char* chars) {
    readBytes(reinterpret_cast<std::uint8_t*>(chars), count);
    chars[count] = '\0';
    return std::strlen(chars);
}

std::string CInputReader::readNameAfter12() {
    skipDword();
    skipDword();
    skipDword();
    return readName();
}

void CInputReader::seekInput(std::uint64_t pos) {
    if (pos >= blockStart_ && pos <= blockStart_ + length_) {
        pos_ = static_cast<std::size_t>(pos - blockStart_);
        return;
    }
    // The window is given up; the next read maps the one that holds `pos`,
    // unless the end flag makes it fail first.
    if (mapped_) {
        unmap();
        data_ = nullptr;
        blockStart_ = pos;
        pos_ = length_ = 0;
        return;
    }
    if (!file_ || !seekable_ || std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0) {
        // The block is given up, so that every later read meets the
        // failure; the position stays where it was.
        failed_ = true;
        blockStart_ += pos_;
        pos_ = length_ = 0;
        return;
    }
    blockStart_ = pos;
    pos_ = length_ = 0;
}
