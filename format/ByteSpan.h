// Bytes where they lie: in a mapped file, a caller's buffer or a reader's
// own. A span owns nothing; whoever hands one out says how long it holds.
#ifndef MARLOCK_FORMAT_BYTE_SPAN_H
#define MARLOCK_FORMAT_BYTE_SPAN_H

#include <cstddef>
#include <cstdint>

namespace format {

class ByteSpan {
public:
    ByteSpan() = default;
    ByteSpan(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    const std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return bytes_; }
    const std::uint8_t* end() const { return bytes_ + size_; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::uint8_t back() const { return bytes_[size_ - 1]; }

private:
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace format

#endif
