// Two code records that place bytes at one address: how the map and the
// image find them all in one sweep, and say them.
#ifndef MARLOCK_FORMAT_OVERLAPS_H
#define MARLOCK_FORMAT_OVERLAPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace format {

struct Overlap {
    enum class Bytes { Same, Differ, NotCompared };

    std::uint64_t first = 0;  // offsets of the two records, in file order
    std::uint64_t second = 0;
    std::uint64_t start = 0;  // the addresses both place bytes at, to before `end`
    std::uint64_t end = 0;
    Bytes bytes = Bytes::NotCompared;
};

// No more overlaps than this are listed; the rest are counted.
constexpr std::size_t kMostOverlaps = 1000;

// "the records at offsets A and B both place bytes at 00000203 to
// 00000203; the bytes there differ".
std::string overlapText(const Overlap& overlap);

// The overlaps of `extents`, ordered by their start addresses (each has
// start, end() and offset), ordered by the offsets of their records; the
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
            Overlap overlap;
            overlap.first = std::min(open[i]->offset, e.offset);
            overlap.second = std::max(open[i]->offset, e.offset);
            overlap.start = e.start;
            overlap.end = std::min<std::uint64_t>(open[i]->end(), e.end());
            overlaps.push_back(overlap);
        }
        open.push_back(&e);
        std::push_heap(open.begin(), open.end(), endsLater);
    }
    std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
}

} // namespace format

#endif
