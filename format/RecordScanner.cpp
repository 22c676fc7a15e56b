#include "RecordScanner.h"

#include <algorithm>
#include <cstring>

#include "AomfRecords.h"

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

RecordScanner::RecordScanner(ByteSource& source, Framing framing)
    : source_(source), framing_(framing) {
    ByteSpan all;
    if (source_.whole(all)) {
        next_ = all.data();
        readyCount_ = all.size();
        inPlace_ = true;
        ended_ = true;
    }
}

std::size_t RecordScanner::ready(std::size_t count) {
    if (readyCount_ >= count || ended_)
        return std::min(count, readyCount_);
    // A record read by its fields may be longer than the buffer (a member
    // list of 65,535 long names): the buffer grows to hold it.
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
    if (offset_ != 0 || ready(1) == 0)
        return -1;
    return next_[0];
}

bool RecordScanner::next(FramedRecord& record) {
    record = FramedRecord();
    record.offset = offset_;
    const std::size_t head = ready(3);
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
    std::size_t whole = 3 + std::size_t{record.length};
    if (framing_ == Framing::AsConverted)
        whole = sizeByFields(record.type, whole);
    const std::size_t got = ready(whole);
    record.body = ByteSpan(next_ + 3, got - 3);
    record.truncated = got < whole;
    // The converter reads one byte past the end of its input as 0xFF and
    // stops only at the second: a last record without its checksum is
    // whole to it.
    if (framing_ == Framing::AsConverted && got + 1 == whole) {
        lastRecord_.assign(record.body.begin(), record.body.end());
        lastRecord_.push_back(0xFF);
        record.body = ByteSpan(lastRecord_.data(), lastRecord_.size());
        record.truncated = false;
        record.lastByteMissing = true;
    }
    consume(got);
    return true;
}

// Records 0xC0, 0xC6, 0x70 and 0x76 by the layouts the converter reads
// them by (format/AomfRecords.h); a size that the file ends before is a
// record cut short.
std::size_t RecordScanner::sizeByFields(std::uint8_t type, std::size_t byLength) {
    std::size_t value = 0;
    const auto byteAt = [this, &value](std::size_t at) {
        if (ready(at + 1) <= at)
            return false;
        value = next_[at];
        return true;
    };
    switch (static_cast<AomfRecord>(type)) {
    case AomfRecord::ModuleEnd: // type length(2) two bytes
        return 5;
    case AomfRecord::ModuleStart: // type length(2) n name(n) checksum
        return byteAt(3) ? 5 + value : 4;
    case AomfRecord::ScopeOpen: // type length(2) ignored(10) n name(n) checksum
        return byteAt(13) ? 15 + value : 14;
    case AomfRecord::TypeDefinition:
        break;
    default:
        return byLength;
    }
    // type length(2) kind, then the fields of the kind, then the checksum
    if (!byteAt(3))
        return 4;
    switch (static_cast<TypeDefinitionKind>(value)) {
    case TypeDefinitionKind::MemberList: { // count(2), members: 8 bytes, n name(n)
        if (!byteAt(4))
            return 5;
        std::size_t count = value;
        if (!byteAt(5))
            return 6;
        count |= value << 8;
        std::size_t at = 6;
        for (std::size_t i = 0; i < count; ++i) {
            if (!byteAt(at + 8))
                return at + 9;
            at += 9 + value;
        }
        return at + 1;
    }
    case TypeDefinitionKind::SpaceTyped: // space(2) type(2) byte ignored
        return 11;
    case TypeDefinitionKind::ValueChain: // n ignored element(2) values(4n)
        return byteAt(4) ? 9 + 4 * value : 5;
    case TypeDefinitionKind::TypeWithMembers: // leading type(2) list code(2)
        return 9;
    case TypeDefinitionKind::NamedWithMembers: // value(4) ignored(2) n name(n)
        return byteAt(10) ? 12 + value : 11;
    case TypeDefinitionKind::TypeWithParameters: // type(2) two bytes
        return 9;
    }
    return byLength; // a kind the converter stops at
}

bool readRecordAt(ByteSource& source, std::uint64_t offset, std::vector<std::uint8_t>& storage,
                  FramedRecord& record) {
    std::uint8_t head[3];
    if (source.readAt(offset, head, 3) != 3)
        return false;
    record = FramedRecord();
    record.offset = offset;
    record.type = head[0];
    record.hasLength = true;
    record.length = head[1] | head[2] << 8;
    storage.resize(record.length);
    if (source.readAt(offset + 3, storage.data(), record.length) != record.length)
        return false;
    record.body = ByteSpan(storage.data(), storage.size());
    return true;
}

} // namespace format
