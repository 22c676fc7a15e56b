// The data lines of the text image formats (Intel HEX, S-records): bytes at
// consecutive addresses gathered into lines of up to a line's length. A line
// ends where the next byte's address does not follow, where it is full, and,
// with a boundary, before an address that is a multiple of it (Intel HEX
// cannot say an address across 64 KiB in one record). A whole line of the
// caller's bytes is handed on from where they lie, without a copy.
#ifndef MARLOCK_FORMAT_DATA_LINES_H
#define MARLOCK_FORMAT_DATA_LINES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace format {

class DataLines {
public:
    static constexpr unsigned kLongest = 255;

    // `length`: 1 to kLongest bytes a line; `boundary`: 0 for none.
    DataLines(unsigned length, std::uint64_t boundary) : length_(length), boundary_(boundary) {}

    // Takes `count` bytes at consecutive addresses from `address` on, in
    // the order of the addresses; `line(address, bytes, count)` is called
    // for each line finished.
    template <typename Line>
    void write(std::uint64_t address, const std::uint8_t* bytes, std::size_t count, Line&& line) {
        while (count > 0) {
            if (count_ > 0 && address != start_ + count_)
                flush(line);
            if (count_ == 0)
                start_ = address;
            std::size_t room = length_ - count_;
            if (boundary_ != 0)
                room = std::min<std::uint64_t>(room, boundary_ - (start_ % boundary_) - count_);
            std::size_t take = std::min(room, count);
            if (count_ == 0 && take == room) {
                line(address, bytes, take);
            } else {
                std::memcpy(bytes_ + count_, bytes, take);
                count_ += take;
                if (take == room)
                    flush(line);
            }
            address += take;
            bytes += take;
            count -= take;
        }
    }

    // Hands on the line begun, if any.
    template <typename Line>
    void flush(Line&& line) {
        if (count_ > 0)
            line(start_, bytes_, count_);
        count_ = 0;
    }

private:
    unsigned length_;
    std::uint64_t boundary_;
    std::uint64_t start_ = 0;
    std::size_t count_ = 0;
    std::uint8_t bytes_[kLongest];
};

} // namespace format

#endif
