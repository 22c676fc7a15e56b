// The AOMF input reader: every byte of the source is read through readByte,
// which owns the end-of-input rule. The first read that finds no byte left
// yields 0xFF and sets the end flag; any read after that is the internal
// error "file reading". The file is read in blocks of kBlockSize bytes.
#ifndef MARLOCK_INPUT_READER_H
#define MARLOCK_INPUT_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct CFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFileHandle = std::unique_ptr<std::FILE, CFileCloser>;

class CInputReader {
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    CInputReader();

    // Opens `path` for binary reading; on failure returns false and leaves
    // errno as the system set it.
    bool open(const std::string& path);
    void close();
    std::FILE* file() const { return file_.get(); }

    std::uint8_t readByte();
    void skipByte() { readByte(); }
    void skipWord() { skipBytes(2); }
    void skipDword() { skipBytes(4); }
    void skipBytes(std::uint32_t count);
    std::uint8_t peekByte();
    std::uint16_t readWordBE();
    std::uint16_t readWordLE();
    std::uint32_t readDwordBE();
    std::string readName();
    // The characters of a name whose count byte has been read already.
    std::string readChars(std::uint8_t count);
    std::string readNameAfter12();
    void skipBlock();

    // Reads `count` bytes into `dest` with the same result, end rule
    // included, as `count` calls of readByte, but copies whole runs from
    // the block buffer.
    void readBytes(std::uint8_t* dest, std::size_t count);

    std::uint64_t tellInput() const { return blockStart_ + pos_; }
    void seekInput(std::uint64_t pos);
    bool inputAtEnd() const { return atEnd_; }

private:
    bool refill();
    std::uint8_t readPastBlock();

    CFileHandle file_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t pos_ = 0;          // next byte of the block to hand out
    std::size_t length_ = 0;       // bytes of the block that hold file data
    std::uint64_t blockStart_ = 0; // file offset of the block's first byte
    bool atEnd_ = false;           // a read has found no byte left
    bool failed_ = false;          // a reposition failed
};

#endif
