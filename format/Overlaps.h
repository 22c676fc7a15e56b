// Two code records that place bytes at one address: how the map and the
// image find them all in one sweep, and say them.
#ifndef MARLOCK_FORMAT_OVERLAPS_H
#define MARLOCK_FORMAT_OVERLAPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace format {

struct Overlap {
    enum class Bytes { Same, Differ, NotCompared };

    // The two records, in the order of their files and offsets: the number
    // of the file (from 0, in the order named; 0 when there is one) and the
    // offset in it.
    std::uint32_t firstFile = 0;
    std::uint64_t first = 0;
    std::uint32_t secondFile = 0;
    std::uint64_t second = 0;
    std::uint64_t start = 0;  // the addresses both place bytes at, to before `end`
    std::uint64_t end = 0;
    Bytes bytes = Bytes::NotCompared;
};

// No more overlaps than this are listed; the rest are counted.
constexpr std::size_t kMostOverlaps = 1000;

// "the records at offsets A and B both place bytes at 00000203 to
// 00000203; the bytes there differ"; with the names of several files, each
// record is named with its file.
std::string overlapText(const Overlap& overlap,
                        const std::vector<std::string>* files = nullptr);

// The overlaps of `extents`, ordered by their start addresses (each has
// start, end(), file and offset), ordered by their records' places; the
// first kMostOverlaps are listed, the rest counted in `notListed`. Each
// extent overlaps those before it that end after its start: they are kept
// in a heap by their ends, so that many records at one place take no more
// than a logarithm each.
template <typename Extent>
void findOverlaps(const std::vector<Extent>& extents, std::vector<Overlap>& overlaps,
                  std::uint64_t& notListed) {
    const auto endsLater = [](const Extent* a, const Extent* b) { return a->end() > b->end(); };
    std::vector<const Extent*> open; // a heap of the extents that reach past the current start
    for (const Extent& e : extents) {
        while (!open.empty() && open.front()->end() <= e.start) {
            std::pop_heap(open.begin(), open.end(), endsLater);
            open.pop_back();
        }
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (overlaps.size() == kMostOverlaps) {
                notListed += open.size() - i;
                break;
            }
            const Extent* earlier = open[i];
            const Extent* later = &e;
            if (std::tie(later->file, later->offset) < std::tie(earlier->file, earlier->offset))
                std::swap(earlier, later);
            Overlap overlap;
            overlap.firstFile = earlier->file;
            overlap.first = earlier->offset;
            overlap.secondFile = later->file;
            overlap.second = later->offset;
            overlap.start = e.start;
            overlap.end = std::min<std::uint64_t>(open[i]->end(), e.end());
            overlaps.push_back(overlap);
        }
        open.push_back(&e);
        std::push_heap(open.begin(), open.end(), endsLater);
    }
    std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) {
        return std::tie(a.firstFile, a.first, a.secondFile, a.second) <
               std::tie(b.firstFile, b.first, b.secondFile, b.second);
    });
}

} // namespace format

#endif
