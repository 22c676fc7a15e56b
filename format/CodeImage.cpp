/*
 * Gathers code records as pieces of an image and puts them in address order. add() trims bytes
 * past the 32-bit address space and either points at the caller's bytes or copies them into
 * blocks. finish() must run after the last add(): it sorts the pieces, finds overlaps, and
 * compares and merges them if there are any. crop() cuts finished pieces to an address window
 * without copying.
 */
#include "CodeImage.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace format {
namespace {
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::size_t kBlockSize = 1 << 20;
} // namespace

// Copies go into blocks of 1 MiB, which never move, so that a piece keeps
// pointing at its bytes.
const std::uint8_t* CodeImage::keep(const std::uint8_t* bytes, std::size_t count) {
    // A new block is 1 MiB, or larger for a bigger record. The old block's unused tail is left
    // unused, and earlier blocks stay allocated, so the copies in them stay valid.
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

void CodeImage::add(std::uint32_t file, std::uint64_t offset, const CodeFields& fields,
                    bool lasting) {
    // With a first-word filter, a record that starts with any other word is dropped.
    if (firstWord_ && fields.firstWord != *firstWord_)
        return;
    std::size_t count = fields.code.size();
    if (count == 0)
        return;
    // In 64 bits: where size_t has 32, the sum would wrap past the top.
    const std::uint64_t end = std::uint64_t{fields.address} + count;
    // A record of 0x20 bytes at 0xFFFFFFF0 ends at 0x100000010. Its 0x10 bytes past the top are
    // noted, and only the first 0x10 bytes are kept.
    if (end > kAddressSpace) {
        pastTheTop_.push_back({file, offset, end - kAddressSpace});
        count = static_cast<std::size_t>(kAddressSpace - fields.address);
    }
    const std::uint8_t* bytes = lasting ? fields.code.data() : keep(fields.code.data(), count);
    pieces_.push_back({fields.address, bytes, count, file, offset});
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
    differ_ = compareOverlaps(pieces_, overlaps_, overlapsNotListed_,
                              [](const Piece& a, const Piece& b, std::uint64_t start,
                                 std::uint64_t end) -> std::optional<std::uint64_t> {
                                  const std::uint8_t* x = a.bytes + (start - a.start);
                                  const std::uint8_t* y = b.bytes + (start - b.start);
                                  // Gives the address of the first differing byte, or `end` when
                                  // every byte matches.
                                  return start + (std::mismatch(x, x + (end - start), y).first - x);
                              });
    resolve();
}

// Each run of overlapping pieces becomes one piece, made by laying the
// pieces' bytes down in the file's order, so that the later record wins.
void CodeImage::resolve() {
    std::vector<Piece> resolved;
    for (std::size_t i = 0; i < pieces_.size();) {
        std::size_t last = i + 1;
        std::uint64_t end = pieces_[i].end();
        // A run grows while the next piece starts before the furthest end so far. For example,
        // 0x100..0x110 and 0x108..0x120 form one run ending at 0x120.
        while (last < pieces_.size() && pieces_[last].start < end)
            end = std::max(end, pieces_[last++].end());
        if (last == i + 1) {
            resolved.push_back(pieces_[i++]);
            continue;
        }
        std::vector<Piece> group(pieces_.begin() + i, pieces_.begin() + last);
        // Ordering by file number, then offset, puts the later record last, so its memcpy
        // overwrites the earlier ones.
        std::stable_sort(group.begin(), group.end(), [](const Piece& a, const Piece& b) {
            return std::tie(a.file, a.offset) < std::tie(b.file, b.offset);
        });
        const std::uint64_t start = pieces_[i].start;
        const std::size_t size = static_cast<std::size_t>(end - start);
        auto bytes = std::make_unique<std::uint8_t[]>(size);
        for (const Piece& p : group)
            std::memcpy(bytes.get() + (p.start - start), p.bytes, p.count);
        // The merged piece is credited to the last record laid down. Its buffer moves into
        // blocks_, so the pointer outlives this call.
        resolved.push_back({start, bytes.get(), size, group.back().file, group.back().offset});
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
        // Shifts the bytes pointer rather than copying. A piece 0x100..0x140 cropped to
        // 0x120..0x200 becomes 0x120..0x140, starting 0x20 bytes in.
        kept.push_back({from, p.bytes + (from - p.start), static_cast<std::size_t>(to - from),
                        p.file, p.offset});
    }
    return kept;
}

} // namespace format
