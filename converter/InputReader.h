// The AOMF input reader: every byte of the source is read under the rule of
// readByte, which owns the end of the input. The first read that finds no
// byte left yields 0xFF and sets the end flag; any read after that is the
// internal error "file reading". The file is read in blocks of kBlockSize
// bytes, or on POSIX systems a file on disk larger than a block is mapped
// into memory a window of kWindowSize bytes at a time, and read where it
// lies. A source that cannot be repositioned (a pipe, a device, standard
// input) keeps the last kLookBack bytes before each new block, as far as
// the converter ever goes back. Bytes that lie in memory already are read
// where they lie: all of a source, or a stretch of one that a caller
// holds, which may end before the source does.
#ifndef MARLOCK_INPUT_READER_H
#define MARLOCK_INPUT_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFileHandle = std::unique_ptr<std::FILE, CFileCloser>;

class CInputReader {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    // A multiple of every page size, so that each window starts on a page.
    static constexpr std::size_t kWindowSize = 1 << 20;
    // How much of a file on disk larger than a block is at hand at a time:
    // a window where such files are mapped, else a block.
#if defined(_WIN32)
    static constexpr std::size_t kFileStep = kBlockSize;
#else
    static constexpr std::size_t kFileStep = kWindowSize;
#endif
    // The look-ahead after a module start reads at most a 0xC8 record of the
    // largest length and goes back to where it began.
    static constexpr std::size_t kLookBack = 3 + 65535;

    CInputReader();
    ~CInputReader();
    CInputReader(const CInputReader&) = delete;
    CInputReader& operator=(const CInputReader&) = delete;

    // Opens `path` for binary reading; on failure returns false and leaves
    // errno as the system set it.
    bool open(const std::string& path);
    // Reads from `stream`, which the caller keeps open (standard input).
    void attach(std::FILE* stream);
    // Reads the `size` bytes at `bytes`, which the caller keeps, as the
    // bytes of a source from `offset` on. With `more`, the source goes on
    // after them: a read past them throws NeedMore, and the caller may
    // attach a longer stretch and read again.
    void attach(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset = 0,
                bool more = false);
    struct NeedMore {};
    void close();
    std::FILE* file() const { return file_; }
    // The system's error number when reading failed, else 0.
    int readError() const { return readError_; }

    // The fast paths take bytes straight from the block. The block holds no
    // data once the end flag is set or a reposition has failed, so the
    // position check alone sends those reads to the slow path, which owns
    // the end rule and the read error.
    std::uint8_t readByte() { return pos_ < length_ ? data_[pos_++] : readPastBlock(); }
    void skipByte() { readByte(); }
    void skipWord() { skipBytes(2); }
    void skipDword() { skipBytes(4); }
    void skipBytes(std::uint32_t count) {
        if (length_ - pos_ >= count)
            pos_ += count;
        else
            skipPastBlock(count);
    }
    std::uint8_t peekByte();
    std::uint16_t readWordBE() {
        if (length_ - pos_ < 2)
            return readWordBEPastBlock();
        const std::uint8_t* at = data_ + pos_;
        pos_ += 2;
        return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
    }
    std::uint16_t readWordLE() {
        if (length_ - pos_ < 2)
            return readWordLEPastBlock();
        const std::uint8_t* at = data_ + pos_;
        pos_ += 2;
        return static_cast<std::uint16_t>(at[0] | at[1] << 8);
    }
    std::uint32_t readDwordBE() {
        if (length_ - pos_ < 4)
            return readDwordBEPastBlock();
        const std::uint8_t* at = data_ + pos_;
        pos_ += 4;
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
               std::uint32_t{at[2]} << 8 | at[3];
    }
    std::string readName();
    // Reads a name into `chars`, which has room for 256 characters, and
    // stores a NUL after it. Returns the name's length, which stops at the
    // first NUL among the characters, like the length of readName's string.
    std::size_t readName(char* chars) { return readChars(readByte(), chars); }
    // The same for a name whose count byte has been read already.
    std::size_t readChars(std::uint8_t count, char* chars) {
        if (length_ - pos_ < count)
            return readCharsPastBlock(count, chars);
        const std::uint8_t* from = data_ + pos_;
        pos_ += count;
        std::memcpy(chars, from, count);
        chars[count] = '\0';
        // The NUL is looked for in the block: a scan of the fresh copy
        // would wait for the bytes just stored.
        const void* nul = std::memchr(from, '\0', count);
        return nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - from) : count;
    }
    std::string readNameAfter12();
    void skipBlock() { skipBytes(readWordLE()); }

    // Reads `count` bytes into `dest` with the same result, end rule
    // included, as `count` calls of readByte, but copies whole runs from
    // the block buffer.
    void readBytes(std::uint8_t* dest, std::size_t count) {
        if (length_ - pos_ >= count) {
            std::memcpy(dest, data_ + pos_, count);
            pos_ += count;
        } else {
            readBytesPastBlock(dest, count);
        }
    }

    // The next `count` bytes where they lie, when they all lie in the
    // current block or window, for a caller that reads a whole entry at
    // once and then moves on with advance(count); null otherwise, and the
    // caller reads field by field, where the end rule applies.
    const std::uint8_t* lookAt(std::size_t count) const {
        return length_ - pos_ >= count ? data_ + pos_ : nullptr;
    }
    void advance(std::size_t count) { pos_ += count; }

    std::uint64_t tellInput() const { return blockStart_ + pos_; }
    void seekInput(std::uint64_t pos);
    bool inputAtEnd() const { return atEnd_; }

private:
    void start(std::FILE* file);
    bool refill();
    bool mapAt(std::uint64_t offset);
    void unmap();
    // The slow paths: the value reaches past the block, or no data is left.
    std::uint8_t readPastBlock();
    void skipPastBlock(std::uint32_t count);
    std::uint16_t readWordBEPastBlock();
    std::uint16_t readWordLEPastBlock();
    std::uint32_t readDwordBEPastBlock();
    void readBytesPastBlock(std::uint8_t* dest, std::size_t count);
    std::size_t readCharsPastBlock(std::uint8_t count, char* chars);

    CFileHandle owned_;             // the file the reader opened, if it did
    std::FILE* file_ = nullptr;     // the file read: owned_, or one attached
    bool seekable_ = true;
    int readError_ = 0;
    const std::uint8_t* data_ = nullptr; // the block, or the window of a mapped file
    std::size_t pos_ = 0;           // next byte of data_ to hand out
    std::size_t length_ = 0;        // bytes of data_ that hold file data, >= pos_
    std::uint64_t blockStart_ = 0;  // file offset of data_'s first byte
    std::unique_ptr<std::uint8_t[]> block_; // read into, when the file is not mapped
    std::size_t blockSize_ = 0;
    // A mapped file: its size, and the window mapped now.
    bool mapped_ = false;
    std::uint64_t fileSize_ = 0;
    void* window_ = nullptr;
    std::size_t windowLength_ = 0;
    bool atEnd_ = false;           // a read has found no byte left
    bool failed_ = false;          // a reposition failed
    bool inMemory_ = false;        // data_ is the caller's: nothing to read in
    bool more_ = false;            // the caller's bytes end before the source does
};

#endif
