// Where the code of a file of either format lands in memory: what
// `marlock map` shows (as a linker map or size -A does for ELF files).
//
// Each code record places its bytes from its address on. Per module, the
// records that touch or overlap make one run; two records anywhere in the
// file that place bytes at one address are an overlap. The map keeps one
// small extent per code record and no code byte: an overlap's bytes are
// read again from the file at the end, where the file can be read again.
// It takes the records as a reading of the file hands them over
// (RecordReading.h).
#ifndef MARLOCK_FORMAT_MEMORY_MAP_H
#define MARLOCK_FORMAT_MEMORY_MAP_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Overlaps.h"
#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "RecordReading.h"
#include "ScopeTracker.h"

namespace format {

class MemoryMap : public RecordConsumer {
public:
    // Addresses run from 0 to 2^32 - 1; an end is the address after the
    // last byte, so that a run at the top of the address space ends at 2^32.
    struct Run {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::uint64_t records = 0;
        std::uint64_t size() const { return end - start; }
    };

    struct Module {
        bool inModule = false; // false: the code and symbols outside any module
        std::string name;
        std::vector<Run> runs;
        std::uint64_t size = 0;    // bytes of address space its runs cover
        std::uint64_t records = 0; // its code records
        std::map<std::uint8_t, std::uint64_t> symbolsBySpace; // named symbol entries
    };

    struct FirstWord {
        std::uint16_t word = 0;
        std::uint64_t bytes = 0; // code bytes of the records that begin with it
        std::uint64_t records = 0;
    };

    using Overlap = format::Overlap;
    using Bytes = Overlap::Bytes;

    // A record whose bytes run past address 0xFFFFFFFF.
    struct PastTheTop {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0; // how many have no address
    };

    static constexpr std::size_t kMostOverlaps = format::kMostOverlaps;

    explicit MemoryMap(Format format);

    // The records of the file, in order.
    void beginRecord(const FramedRecord& record) override;
    void code(const CodeFields& fields) override;
    void number(const char* key, std::uint32_t value, int digits) override;
    void entries(const char* key) override;
    void endRecord(const ScopeTracker& structure) override;
    // Once the last record is taken: makes the runs, totals and overlaps,
    // comparing the bytes of each overlap where `file` can be read again.
    void finish(ByteSource& file);

    // The code and symbols outside any module first, then the modules in
    // the order they start.
    const std::vector<Module>& modules() const { return modules_; }
    const std::vector<FirstWord>& firstWords() const { return firstWords_; }
    // The overlaps of the first kMostOverlaps pairs of records, then the
    // two records that place different bytes at the lowest such address
    // where they are not among those (listConflict()), and how many more
    // there are.
    const std::vector<Overlap>& overlaps() const { return overlaps_; }
    std::uint64_t overlapsNotListed() const { return overlapsNotListed_; }
    const std::vector<PastTheTop>& pastTheTop() const { return pastTheTop_; }
    // Marks the map as one of a file that could not be read to its end, for
    // the reason given ("offset N: ...").
    void markIncomplete(std::string why) { incomplete_ = std::move(why); }
    const std::string& incomplete() const { return incomplete_; }
    // The whole file's: bytes of address space covered, code records.
    std::uint64_t size() const { return size_; }
    std::uint64_t records() const { return extents_.size(); }

private:
    struct Extent {
        std::uint32_t start;
        std::uint16_t count;
        std::uint32_t module;
        std::uint32_t file; // 0: a map is of one file
        std::uint64_t offset;
        std::uint64_t codeAt; // the file offset of its first code byte
        std::uint64_t end() const { return std::uint64_t{start} + count; }
    };

    void addCode(std::uint32_t module);
    void makeRuns();
    void findOverlaps();
    void compareOverlaps(ByteSource& file);

    Format format_;
    std::vector<Module> modules_;
    std::vector<Extent> extents_;
    std::map<std::uint16_t, FirstWord> words_;
    std::vector<FirstWord> firstWords_;
    std::vector<Overlap> overlaps_;
    std::uint64_t overlapsNotListed_ = 0;
    std::vector<PastTheTop> pastTheTop_;
    std::uint64_t size_ = 0;
    std::string incomplete_;
    // The record being read: its offset, its code, its named symbols' spaces.
    std::uint64_t offset_ = 0;
    bool hasCode_ = false;
    CodeFields code_;
    bool namedEntries_ = false;
    std::vector<std::uint8_t> spaces_;
};

// The map as text: a table of runs with each module's totals and the
// file's, then the symbols of each memory space by module, then the first
// words. Module names are escaped as in a scope path; "-" stands for the
// code outside any module.
std::string mapText(const MemoryMap& map);
// The map as one JSON object on one line; with `file`, its name comes first.
std::string mapJson(const MemoryMap& map, const std::string* file);

} // namespace format

#endif
