// Two code records that place bytes at one address: how the map and the
// image find them all in one sweep, and say them.
#ifndef MARLOCK_FORMAT_OVERLAPS_H
#define MARLOCK_FORMAT_OVERLAPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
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

// The overlap of two extents (each has start, end(), file and offset),
// with the earlier record first.
template <typename Extent>
Overlap overlapOf(const Extent& a, const Extent& b) {
    const Extent* earlier = &a;
    const Extent* later = &b;
    if (std::tie(later->file, later->offset) < std::tie(earlier->file, earlier->offset))
        std::swap(earlier, later);
    Overlap overlap;
    overlap.firstFile = earlier->file;
    overlap.first = earlier->offset;
    overlap.secondFile = later->file;
    overlap.second = later->offset;
    overlap.start = std::max<std::uint64_t>(a.start, b.start);
    overlap.end = std::min<std::uint64_t>(a.end(), b.end());
    return overlap;
}

// The overlaps of `extents`, ordered by their start addresses, ordered by
// their records' places; the first kMostOverlaps are listed, the rest
// counted in `notListed`. Each extent overlaps those before it that end
// after its start: they are kept in a heap by their ends, so that many
// records at one place take no more than a logarithm each.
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
            overlaps.push_back(overlapOf(*open[i], e));
        }
        open.push_back(&e);
        std::push_heap(open.begin(), open.end(), endsLater);
    }
    std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) {
        return std::tie(a.firstFile, a.first, a.secondFile, a.second) <
               std::tie(b.firstFile, b.first, b.secondFile, b.second);
    });
}

// The two records that place different bytes at the lowest such address,
// listed or not; nothing when no two do. `extents` are ordered by their
// start addresses; `firstDifference(a, b, start, end)` gives the first
// address from `start` to before `end` where the bytes of `a` and `b`
// differ, `end` where none do, or nothing where they cannot be had.
//
// Each extent is compared with one before it: the one that reaches
// furthest, which holds every address of it that any earlier one holds.
// At any address, then, each record but the first to start is compared
// with one that started before it, and all of them are equal there exactly
// when every such pair is: each byte of the file is read at most twice,
// however many records lie at one place.
template <typename Extent, typename FirstDifference>
std::optional<Overlap> firstConflict(const std::vector<Extent>& extents,
                                     FirstDifference firstDifference) {
    std::optional<Overlap> found;
    std::uint64_t lowest = 0; // the address where the records found differ
    const Extent* furthest = nullptr;
    for (const Extent& e : extents) {
        if (found && e.start >= lowest)
            break; // no later extent can differ below it
        if (furthest && furthest->end() > e.start) {
            const std::uint64_t end = std::min<std::uint64_t>(furthest->end(), e.end());
            const std::optional<std::uint64_t> at = firstDifference(*furthest, e, e.start, end);
            if (at && *at < end && (!found || *at < lowest)) {
                found = overlapOf(*furthest, e);
                found->bytes = Overlap::Bytes::Differ;
                lowest = *at;
            }
        }
        if (!furthest || e.end() > furthest->end())
            furthest = &e;
    }
    return found;
}

// Lists `conflict` after the overlaps listed, unless it is among them.
void listConflict(std::vector<Overlap>& overlaps, std::uint64_t& notListed,
                  const std::optional<Overlap>& conflict);

// Judges the bytes of each listed overlap; then, where overlaps are left
// unlisted, lists after them the two records that differ at the lowest
// such address: records that place different bytes at one address are
// named, whatever was listed before them. `extents` and `firstDifference`
// as for firstConflict(). Returns whether any two records place different
// bytes at one address, as far as their bytes can be had.
template <typename Extent, typename FirstDifference>
bool compareOverlaps(const std::vector<Extent>& extents, std::vector<Overlap>& overlaps,
                     std::uint64_t& notListed, FirstDifference firstDifference) {
    // The extents of the listed overlaps, found by their records' places.
    const auto place = [](const Extent* e) { return std::make_pair(e->file, e->offset); };
    std::vector<const Extent*> byPlace;
    for (const Extent& e : extents)
        byPlace.push_back(&e);
    std::sort(byPlace.begin(), byPlace.end(),
              [&place](const Extent* a, const Extent* b) { return place(a) < place(b); });
    const auto at = [&](std::uint32_t file, std::uint64_t offset) -> const Extent& {
        return **std::lower_bound(
            byPlace.begin(), byPlace.end(), std::make_pair(file, offset),
            [&place](const Extent* e, const std::pair<std::uint32_t, std::uint64_t>& p) {
                return place(e) < p;
            });
    };
    bool differ = false;
    for (Overlap& o : overlaps) {
        const std::optional<std::uint64_t> difference =
            firstDifference(at(o.firstFile, o.first), at(o.secondFile, o.second), o.start, o.end);
        o.bytes = !difference        ? Overlap::Bytes::NotCompared
                  : *difference < o.end ? Overlap::Bytes::Differ
                                        : Overlap::Bytes::Same;
        differ = differ || o.bytes == Overlap::Bytes::Differ;
    }
    if (notListed > 0) {
        const std::optional<Overlap> conflict = firstConflict(extents, firstDifference);
        differ = differ || conflict;
        listConflict(overlaps, notListed, conflict);
    }
    return differ;
}

} // namespace format

#endif
