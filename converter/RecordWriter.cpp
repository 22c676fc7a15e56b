#include "RecordWriter.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "FileIdentity.h"
#include "InternalError.h"
#include "SystemPath.h"

using marlock::InternalError;

namespace {
#if defined(_WIN32)
// Opens `path` for writing, created or truncated, so that it can be deleted
// while open; truncated only when not empty, as below.
std::FILE* openForWriting(const std::string& path) {
    std::FILE* file = openDeletable(path, true);
    if (file && _filelengthi64(_fileno(file)) != 0)
        _chsize_s(_fileno(file), 0);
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
        if (std::FILE* file = openFile(path, "r+b")) {
            if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0)
                return file;
            std::fclose(file);
        }
    }
    return openFile(path, "wb");
}
#endif

// Writes all `size` bytes; returns 0, or the system's error.
int writeAll(std::FILE* file, const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    errno = 0;
    return std::fwrite(data, 1, size, file) == size ? 0 : (errno ? errno : EIO);
}
} // namespace

// WebAssembly without threads (the browser page) cannot start one: there
// every block is written as it fills.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif

// Writes the blocks it is handed on a thread of its own, one at a time: the
// conversion hands a full block over and goes on filling the other one.
class COutputStream::Writer {
public:
    explicit Writer(std::FILE* file) : file_(file), thread_([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        thread_.join();
    }

    // Hands over `size` bytes at `data`, once the block handed over before
    // has been written.
    void hand(const std::uint8_t* data, std::size_t size) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == nullptr; });
        pending_ = data;
        size_ = size;
        work_.notify_one();
    }
    // Waits until every block handed over has been written; returns the
    // system's error of the first write that failed, or 0.
    int finish() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == nullptr; });
        return error_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
            if (pending_ == nullptr)
                return;
            const std::uint8_t* data = pending_;
            const std::size_t size = size_;
            lock.unlock();
            const int why = writeAll(file_, data, size);
            lock.lock();
            if (why != 0 && error_ == 0)
                error_ = why;
            pending_ = nullptr;
            done_.notify_one();
        }
    }

    std::FILE* const file_;
    std::mutex mutex_;
    std::condition_variable work_; // a block is there, or the writer is to stop
    std::condition_variable done_; // the block handed over is written
    const std::uint8_t* pending_ = nullptr;
    std::size_t size_ = 0;
    int error_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: it starts running as it is made
};

COutputStream::COutputStream() {
    small_.reset(new std::uint8_t[kSmallBlockSize]);
    block_ = small_.get();
}

COutputStream::~COutputStream() { close(); }

bool COutputStream::open(const std::string& path) {
    close();
    owned_.reset(openForWriting(path));
    if (!owned_)
        return false;
    std::setvbuf(owned_.get(), nullptr, _IONBF, 0);
    start(owned_.get());
    return true;
}

void COutputStream::attach(std::FILE* stream) {
    close();
    start(stream);
}

void COutputStream::start(std::FILE* file) {
    file_ = file;
    block_ = small_.get();
    blockSize_ = kSmallBlockSize;
    used_ = 0;
    written_ = 0;
    error_ = 0;
}

// A full small block is written at once and filled again, until
// kSynchronousBytes have gone that way; then the blocks are large, and each
// full one goes to the writer, which is started for the first of them.
void COutputStream::nextBlock() {
    if (used_ == 0)
        return;
    if (block_ == small_.get()) {
        const int why = file_ ? writeAll(file_, block_, used_) : 0;
        if (why != 0 && error_ == 0)
            error_ = why;
        written_ += used_;
        used_ = 0;
        if (written_ >= kSynchronousBytes) {
            if (!blocks_[0])
                blocks_[0].reset(new std::uint8_t[kBlockSize]);
            block_ = blocks_[0].get();
            blockSize_ = kBlockSize;
        }
        return;
    }
    if (file_ && !kWriterThread) {
        const int why = writeAll(file_, block_, used_);
        if (why != 0 && error_ == 0)
            error_ = why;
        used_ = 0;
        return;
    }
    if (file_) {
        if (!writer_)
            writer_ = std::make_unique<Writer>(file_);
        writer_->hand(block_, used_);
    }
    std::unique_ptr<std::uint8_t[]>& other = block_ == blocks_[0].get() ? blocks_[1] : blocks_[0];
    if (!other)
        other.reset(new std::uint8_t[kBlockSize]);
    block_ = other.get();
    used_ = 0;
}

void COutputStream::write(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t run = count < blockSize_ ? count : blockSize_;
        std::memcpy(reserve(run), bytes, run);
        commit(run);
        bytes += run;
        count -= run;
    }
}

bool COutputStream::close() {
    if (!file_)
        return error_ == 0;
    int why = error_;
    if (writer_) {
        writer_->hand(block_, used_);
        if (const int last = writer_->finish(); why == 0)
            why = last;
        writer_.reset();
    } else if (const int last = writeAll(file_, block_, used_); why == 0) {
        why = last;
    }
    used_ = 0;
    errno = 0;
    if (std::fflush(file_) != 0 && why == 0)
        why = errno ? errno : EIO;
    // A stream of the caller's stays open; the close of a file of ours
    // reports the last write errors.
    errno = 0;
    if (owned_ && std::fclose(owned_.release()) != 0 && why == 0)
        why = errno ? errno : EIO;
    file_ = nullptr;
    if (error_ == 0)
        error_ = why;
    return error_ == 0;
}

bool COutputStream::failed() const { return error_ != 0; }

int COutputStream::error() const { return error_; }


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

void COutputRecord::endRecord() {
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
    out_.commit(length_);
    length_ = 0;
}
