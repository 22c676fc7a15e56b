// Every code byte of a file at the address of its record: what `marlock
// image` writes out as Intel HEX, S-records or a binary image.
//
// The image holds one piece per code record: its bytes where they lie when
// the caller keeps them (a mapped file, memory), else a copy. finish()
// orders the pieces by address and finds the records that place bytes at
// one address; where they overlap, the later record in the file wins.
#ifndef MARLOCK_FORMAT_CODE_IMAGE_H
#define MARLOCK_FORMAT_CODE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Overlaps.h"
#include "RecordDecoder.h"
#include "RecordReading.h"

namespace format {

class CodeImage {
public:
    // Bytes at consecutive addresses from `start` on.
    struct Piece {
        std::uint64_t start = 0;
        const std::uint8_t* bytes = nullptr;
        std::size_t count = 0;
        std::uint32_t file = 0;   // of the record it comes from, and the record's
        std::uint64_t offset = 0; // offset there
        std::uint64_t end() const { return start + count; }
    };

    // A record whose bytes run past address 0xFFFFFFFF.
    struct PastTheTop {
        std::uint32_t file = 0;
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
    };

    // With `firstWord`, only the code records that begin with it.
    explicit CodeImage(std::optional<std::uint16_t> firstWord = std::nullopt)
        : firstWord_(firstWord) {}

    // Takes the code records of file number `file` (from 0, in the order
    // the files are read; where records of several files overlap, the
    // later file wins) as a reading of it hands them over: their bytes kept
    // where they lie when `lasting`, else copied.
    class FileCode : public RecordConsumer {
    public:
        FileCode(CodeImage& image, std::uint32_t file, bool lasting)
            : image_(image), file_(file), lasting_(lasting) {}
        void beginRecord(const FramedRecord& record) override {
            offset_ = record.offset;
            hasCode_ = false;
        }
        void code(const CodeFields& fields) override {
            code_ = fields;
            hasCode_ = true;
        }
        void endRecord(const ScopeTracker&) override {
            if (hasCode_)
                image_.add(file_, offset_, code_, lasting_);
        }

    private:
        CodeImage& image_;
        std::uint32_t file_;
        bool lasting_;
        std::uint64_t offset_ = 0;
        bool hasCode_ = false;
        CodeFields code_;
    };

    // Makes room at once for the pieces of a file of `bytes` bytes, so that
    // they are not moved as they come (a piece for every 128 bytes; more
    // still find room).
    void expect(std::uint64_t bytes) { pieces_.reserve(pieces_.size() + bytes / 128); }
    // Takes a code record found at `offset` of file number `file`.
    void add(std::uint32_t file, std::uint64_t offset, const CodeFields& fields, bool lasting);
    // Once the last record is taken: orders the pieces, finds the overlaps
    // and resolves them, the later record winning.
    void finish();

    // In the order of their addresses, none overlapping another.
    const std::vector<Piece>& pieces() const { return pieces_; }
    // The overlaps of the first kMostOverlaps pairs of records, then the
    // two records that place different bytes at the lowest such address
    // where they are not among those (listConflict()), and how many more
    // there are.
    const std::vector<Overlap>& overlaps() const { return overlaps_; }
    std::uint64_t overlapsNotListed() const { return overlapsNotListed_; }
    // Whether any two records place different bytes at one address.
    bool differ() const { return differ_; }
    const std::vector<PastTheTop>& pastTheTop() const { return pastTheTop_; }
    bool empty() const { return pieces_.empty(); }
    std::uint64_t lowest() const { return pieces_.empty() ? 0 : pieces_.front().start; }
    std::uint64_t end() const { return pieces_.empty() ? 0 : pieces_.back().end(); }

private:
    const std::uint8_t* keep(const std::uint8_t* bytes, std::size_t count);
    void resolve();

    std::optional<std::uint16_t> firstWord_;
    std::vector<Piece> pieces_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_; // copies, and resolved overlaps
    std::size_t blockUsed_ = 0;
    std::size_t blockLeft_ = 0;
    bool differ_ = false;
    std::vector<Overlap> overlaps_;
    std::uint64_t overlapsNotListed_ = 0;
    std::vector<PastTheTop> pastTheTop_;
};

// The part of `pieces` from `start` to before `end`, in the same order.
std::vector<CodeImage::Piece> crop(const std::vector<CodeImage::Piece>& pieces,
                                   std::uint64_t start, std::uint64_t end);

} // namespace format

#endif
