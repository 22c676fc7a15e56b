#include "CodeImage.h"

#include <algorithm>
#include <cstring>

namespace format {
namespace {
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::size_t kBlockSize = 1 << 20;
} // namespace

// Copies go into blocks of 1 MiB, which never move, so that a piece keeps
// pointing at its bytes.
const std::uint8_t* CodeImage::keep(const std::uint8_t* bytes, std::size_t count) {
    if (count > blockLeft_) {
        const std::size_t size = std::max(kBlockSize, count);
        blocks_.push_back(std::make_unique<std::uint8_t[]>(size));
        blockUsed_ = 0;
        blockLeft_ = size;
    }
    std::uint8_t* to = blocks_.back().get() + blockUsed_;
    std::memcpy(to, bytes, count);
    blockUsed_ += count;
    blockLeft_ -= count;
    return to;
}

bool CodeImage::record(const FramedRecord& r, Format format, bool lasting, std::string& reason) {
    if (!isCodeRecord(r.type, format)) {
        FieldSink none;
        return decodeFields(r, format, none, reason);
    }
    CodeFields fields;
    if (!decodeCode(r, format, fields, reason))
        return false;
    add(r.offset, fields, lasting);
    return true;
}

void CodeImage::add(std::uint64_t offset, const CodeFields& fields, bool lasting) {
    if (firstWord_ && fields.firstWord != *firstWord_)
        return;
    std::size_t count = fields.code.size();
    if (count == 0)
        return;
    if (fields.address + count > kAddressSpace) {
        pastTheTop_.push_back({offset, fields.address + count - kAddressSpace});
        count = static_cast<std::size_t>(kAddressSpace - fields.address);
    }
    const std::uint8_t* bytes = lasting ? fields.code.data() : keep(fields.code.data(), count);
    pieces_.push_back({fields.address, bytes, count, offset});
}

void CodeImage::finish() {
    // Pieces come in the file's order; a stable sort keeps it among equal
    // addresses.
    const auto before = [](const Piece& a, const Piece& b) { return a.start < b.start; };
    if (!std::is_sorted(pieces_.begin(), pieces_.end(), before))
        std::stable_sort(pieces_.begin(), pieces_.end(), before);
    findOverlaps(pieces_, overlaps_, overlapsNotListed_);
    if (overlaps_.empty())
        return;
    // The pieces of the listed overlaps, found by their records' offsets.
    std::vector<const Piece*> byOffset;
    for (const Piece& p : pieces_)
        byOffset.push_back(&p);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Piece* a, const Piece* b) { return a->offset < b->offset; });
    const auto at = [&byOffset](std::uint64_t offset) {
        return *std::lower_bound(byOffset.begin(), byOffset.end(), offset,
                                 [](const Piece* p, std::uint64_t o) { return p->offset < o; });
    };
    for (Overlap& o : overlaps_) {
        const Piece& a = *at(o.first);
        const Piece& b = *at(o.second);
        const std::size_t count = static_cast<std::size_t>(o.end - o.start);
        o.bytes = std::memcmp(a.bytes + (o.start - a.start), b.bytes + (o.start - b.start), count)
                      ? Overlap::Bytes::Differ
                      : Overlap::Bytes::Same;
    }
    resolve();
}

// Each run of overlapping pieces becomes one piece, made by laying the
// pieces' bytes down in the file's order, so that the later record wins;
// on the way, each byte laid over another tells whether any differ, the
// overlaps past those listed included.
void CodeImage::resolve() {
    std::vector<Piece> resolved;
    for (std::size_t i = 0; i < pieces_.size();) {
        std::size_t last = i + 1;
        std::uint64_t end = pieces_[i].end();
        while (last < pieces_.size() && pieces_[last].start < end)
            end = std::max(end, pieces_[last++].end());
        if (last == i + 1) {
            resolved.push_back(pieces_[i++]);
            continue;
        }
        std::vector<Piece> group(pieces_.begin() + i, pieces_.begin() + last);
        std::stable_sort(group.begin(), group.end(),
                         [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
        const std::uint64_t start = pieces_[i].start;
        const std::size_t size = static_cast<std::size_t>(end - start);
        auto bytes = std::make_unique<std::uint8_t[]>(size);
        std::vector<bool> laid(size);
        for (const Piece& p : group) {
            const std::size_t at = static_cast<std::size_t>(p.start - start);
            for (std::size_t k = 0; k < p.count; ++k) {
                differ_ |= laid[at + k] && bytes[at + k] != p.bytes[k];
                laid[at + k] = true;
                bytes[at + k] = p.bytes[k];
            }
        }
        resolved.push_back({start, bytes.get(), size, group.back().offset});
        blocks_.push_back(std::move(bytes));
        i = last;
    }
    pieces_ = std::move(resolved);
}

std::vector<CodeImage::Piece> crop(const std::vector<CodeImage::Piece>& pieces,
                                   std::uint64_t start, std::uint64_t end) {
    std::vector<CodeImage::Piece> kept;
    for (const CodeImage::Piece& p : pieces) {
        const std::uint64_t from = std::max(p.start, start);
        const std::uint64_t to = std::min(p.end(), end);
        if (from >= to)
            continue;
        kept.push_back({from, p.bytes + (from - p.start), static_cast<std::size_t>(to - from),
                        p.offset});
    }
    return kept;
}

} // namespace format
