#include "RecordScanner.h"

#include <algorithm>

namespace format {

std::uint8_t FramedRecord::plainSum() const {
    unsigned sum = type + (length & 0xFF) + (length >> 8);
    for (std::size_t i = 0; i + 1 < body.size(); ++i)
        sum += body[i];
    return static_cast<std::uint8_t>(sum);
}

std::size_t MemorySource::read(std::uint8_t* to, std::size_t count) {
    const std::size_t got = std::min(count, size_ - pos_);
    std::copy(bytes_ + pos_, bytes_ + pos_ + got, to);
    pos_ += got;
    return got;
}

int RecordScanner::firstByte() {
    if (peeked_ < 0 && offset_ == 0 && !ended_) {
        std::uint8_t first;
        if (source_.read(&first, 1) == 1)
            peeked_ = first;
        else
            ended_ = true;
    }
    return peeked_;
}

std::size_t RecordScanner::take(std::uint8_t* to, std::size_t count) {
    std::size_t got = 0;
    if (peeked_ >= 0 && count > 0) {
        to[got++] = static_cast<std::uint8_t>(peeked_);
        peeked_ = -1;
    }
    if (!ended_ && got < count) {
        const std::size_t read = source_.read(to + got, count - got);
        // No read after the end: at a terminal, each would wait for
        // another end-of-file key.
        ended_ = read < count - got;
        got += read;
    }
    offset_ += got;
    return got;
}

bool RecordScanner::next(FramedRecord& record) {
    record = FramedRecord();
    record.offset = offset_;
    std::uint8_t head[3];
    const std::size_t got = take(head, 3);
    if (got == 0)
        return false;
    record.type = head[0];
    if (got < 3) {
        if (got == 2)
            record.body.push_back(head[1]);
        record.truncated = true;
        return true;
    }
    record.hasLength = true;
    record.length = head[1] | head[2] << 8;
    record.body.resize(record.length);
    const std::size_t read = take(record.body.data(), record.length);
    if (read < record.length) {
        record.body.resize(read);
        record.truncated = true;
    }
    return true;
}

} // namespace format
