#include "RecordScanner.h"

#include <algorithm>
#include <cstring>


namespace format {
namespace {
// Room for the largest record (3 + 65,535 bytes) and several more, so that a
// file is read in few, large reads.
constexpr std::size_t kBufferSize = 256 * 1024;
} // namespace

// The bytes are summed eight at a time, in four lanes of 16 bits: two
// bytes of at most 255 per lane and word, so that 128 words leave each lane
// below 65,536 and no lane carries into the next before it is added up.
std::uint8_t FramedRecord::plainSum() const {
    unsigned sum = type + (length & 0xFF) + (length >> 8);
    const std::size_t count = body.empty() ? 0 : body.size() - 1;
    const std::uint8_t* bytes = body.data();
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    std::size_t i = 0;
    while (i + 8 <= count) {
        std::uint64_t lanes = 0;
        for (int words = 0; words < 128 && i + 8 <= count; ++words, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            lanes += (word & kLowBytes) + ((word >> 8) & kLowBytes);
        }
        for (int lane = 0; lane < 4; ++lane)
            sum += static_cast<unsigned>(lanes >> (16 * lane)) & 0xFFFF;
    }
    for (; i < count; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

std::size_t MemorySource::readSome(std::uint8_t* to, std::size_t count) {
    const std::size_t got = std::min(count, size_ - pos_);
    std::copy(bytes_ + pos_, bytes_ + pos_ + got, to);
    pos_ += got;
    return got;
}

std::size_t MemorySource::readAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) {
    if (offset >= size_)
        return 0;
    const std::size_t got = std::min<std::uint64_t>(count, size_ - offset);
    std::copy(bytes_ + offset, bytes_ + offset + got, to);
    return got;
}

RecordScanner::RecordScanner(ByteSource& source, std::uint64_t offset)
    : source_(source), offset_(offset) {
    ByteSpan all;
    if (source_.whole(all)) {
        next_ = all.data();
        readyCount_ = all.size();
        inPlace_ = true;
        ended_ = true;
    }
}

std::size_t RecordScanner::hold(std::size_t count) {
    if (readyCount_ >= count || ended_)
        return std::min(count, readyCount_);
    // An AOMF record read by its fields may be longer than the buffer (a
    // member list of 65,535 long names): the buffer grows to hold it.
    if (buffer_.size() < std::max(count, kBufferSize))
        buffer_.resize(std::max(count, kBufferSize));
    // What is left of the last read goes to the front, the rest after it.
    if (readyCount_ > 0 && next_ != buffer_.data())
        std::memmove(buffer_.data(), next_, readyCount_);
    next_ = buffer_.data();
    while (readyCount_ < count) {
        const std::size_t got =
            source_.readSome(buffer_.data() + readyCount_, buffer_.size() - readyCount_);
        if (got == 0) {
            ended_ = true;
            break;
        }
        readyCount_ += got;
    }
    return std::min(count, readyCount_);
}

void RecordScanner::consume(std::size_t count) {
    next_ += count;
    readyCount_ -= count;
    offset_ += count;
}

std::size_t FramedRecord::sizeInFile() const {
    return 1 + (hasLength ? 2 : 0) + body.size() - (lastByteMissing ? 1 : 0);
}

std::vector<std::uint8_t> FramedRecord::bytesInFile() const {
    std::vector<std::uint8_t> bytes{type};
    if (hasLength) {
        bytes.push_back(static_cast<std::uint8_t>(length & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(length >> 8));
    }
    bytes.insert(bytes.end(), body.begin(), body.end() - (lastByteMissing ? 1 : 0));
    return bytes;
}

int RecordScanner::firstByte() {
    if (hold(1) == 0)
        return -1;
    return next_[0];
}

bool RecordScanner::next(FramedRecord& record) {
    record = FramedRecord();
    record.offset = offset_;
    const std::size_t head = hold(3);
    if (head == 0)
        return false;
    record.type = next_[0];
    if (head < 3) {
        record.body = ByteSpan(next_ + 1, head - 1);
        record.truncated = true;
        consume(head);
        return true;
    }
    record.hasLength = true;
    record.length = next_[1] | next_[2] << 8;
    const std::size_t whole = 3 + std::size_t{record.length};
    const std::size_t got = hold(whole);
    record.body = ByteSpan(next_ + 3, got - 3);
    record.truncated = got < whole;
    consume(got);
    return true;
}

} // namespace format
