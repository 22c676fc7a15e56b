#include "RecordWriter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "InternalError.h"

using marlock::InternalError;

COutputStream::COutputStream() : block_(new std::uint8_t[kBlockSize]) {}

bool COutputStream::open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_)
        return false;
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    used_ = 0;
    failed_ = false;
    error_ = 0;
    return true;
}

void COutputStream::flushBlock() {
    if (used_ == 0 || !file_)
        return;
    errno = 0;
    if (std::fwrite(block_.get(), 1, used_, file_.get()) != used_ && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    used_ = 0;
}

void COutputStream::write(const std::uint8_t* bytes, std::size_t count) {
    if (count >= kBlockSize) {
        flushBlock();
        errno = 0;
        if (file_ && std::fwrite(bytes, 1, count, file_.get()) != count && !failed_) {
            failed_ = true;
            error_ = errno ? errno : EIO;
        }
        return;
    }
    if (used_ + count > kBlockSize)
        flushBlock();
    std::memcpy(block_.get() + used_, bytes, count);
    used_ += count;
}

bool COutputStream::close() {
    if (!file_)
        return !failed_;
    flushBlock();
    errno = 0;
    if (std::fflush(file_.get()) != 0 && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    errno = 0;
    if (std::fclose(file_.release()) != 0 && !failed_) {
        failed_ = true;
        error_ = errno ? errno : EIO;
    }
    return !failed_;
}

COutputRecord::COutputRecord() : bytes_(new std::uint8_t[kCapacity]()) {}

// No primitive writes past the buffer. A record that would not fit is the
// fault of the input it comes from, so it is reported as the internal error
// of the handler that owns the record type. The other record types are
// bounded by construction.
void COutputRecord::ensureRoom(std::size_t count) const {
    if (count > room())
        overflow();
}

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

void COutputRecord::beginRecord(std::uint8_t type) {
    if (length_ > dirty_)
        dirty_ = length_; // an abandoned record leaves its bytes behind
    bytes_[0] = type;
    // Room for the length field, and for type 0x20 its inner length byte.
    length_ = type == static_cast<std::uint8_t>(OmfRecord::TypeDefinition) ? 4 : 3;
}

void COutputRecord::putByte(std::uint32_t b) {
    ensureRoom(1);
    bytes_[length_++] = static_cast<std::uint8_t>(b);
}

void COutputRecord::putWordLE(std::uint32_t v) {
    ensureRoom(2);
    bytes_[length_++] = static_cast<std::uint8_t>(v);
    bytes_[length_++] = static_cast<std::uint8_t>(v >> 8);
}

void COutputRecord::putDwordLE(std::uint32_t v) {
    putWordLE(v & 0xFFFF);
    putWordLE(v >> 16);
}

void COutputRecord::putDwordBE(std::uint32_t v) {
    ensureRoom(4);
    bytes_[length_++] = static_cast<std::uint8_t>(v >> 24);
    bytes_[length_++] = static_cast<std::uint8_t>(v >> 16);
    bytes_[length_++] = static_cast<std::uint8_t>(v >> 8);
    bytes_[length_++] = static_cast<std::uint8_t>(v);
}

// A name is a count byte and its characters up to the first NUL. One of more
// than 255 characters cannot be written without a count that disagrees with
// it, so it is refused like a record that does not fit.
void COutputRecord::putName(const std::string& name) {
    std::size_t n = std::strlen(name.c_str());
    if (n > 255)
        overflow();
    ensureRoom(1 + n);
    bytes_[length_++] = static_cast<std::uint8_t>(n);
    std::memcpy(bytes_.get() + length_, name.data(), n);
    length_ += static_cast<std::uint32_t>(n);
}

std::uint8_t* COutputRecord::extend(std::size_t count) {
    ensureRoom(count);
    std::uint8_t* at = bytes_.get() + length_;
    length_ += static_cast<std::uint32_t>(count);
    return at;
}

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
    // The checksum is the plain sum of the bytes before it, not its
    // two's complement.
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < length_; ++i)
        sum += bytes_[i];
    bytes_[length_++] = static_cast<std::uint8_t>(sum);
    out.write(bytes_.get(), length_);
    if (length_ > dirty_)
        dirty_ = length_;
    length_ = 0;
}

// Only bytes below the high-water mark can differ from 0, so clearing
// them clears the whole buffer at the cost of the records actually made.
void COutputRecord::clearRecord() {
    std::memset(bytes_.get(), 0, dirty_ > length_ ? dirty_ : length_);
    dirty_ = 0;
}
