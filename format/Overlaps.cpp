/*
 * Turns an overlap into the sentence the tools print, and adds a conflict found after the listed
 * overlaps unless the same pair of records is already listed there.
 */
#include "Overlaps.h"

#include <cstdio>

namespace format {

std::string overlapText(const Overlap& o, const std::vector<std::string>* files) {
    // Indexed by the value of Overlap::Bytes, so the three texts must stay in the order Same,
    // Differ, NotCompared.
    static const char* const bytes[] = {
        "the bytes there are the same",
        "the bytes there differ",
        ("the bytes there cannot be compared, as the file cannot be read again"),
    };
    char range[64];
    // `end` is exclusive, so the last address is end - 1: start 0x203 and end 0x204 print as
    // "00000203 to 00000203".
    std::snprintf(range, sizeof range, "%08llX to %08llX",
                  static_cast<unsigned long long>(o.start),
                  static_cast<unsigned long long>(o.end - 1));
    std::string records = "the records at offsets " + std::to_string(o.first) + " and " +
                          std::to_string(o.second);
    // Files are named only when more than one is given; two records of one file share a single
    // file name.
    if (files && files->size() > 1)
        records = o.firstFile == o.secondFile
                      ? records + " of " + (*files)[o.firstFile]
                      : "the record at offset " + std::to_string(o.first) + " of " +
                            (*files)[o.firstFile] + " and that at offset " +
                            std::to_string(o.second) + " of " + (*files)[o.secondFile];
    return records + " both place bytes at " + range + "; " + bytes[static_cast<int>(o.bytes)];
}

void listConflict(std::vector<Overlap>& overlaps, std::uint64_t& notListed,
                  const std::optional<Overlap>& conflict) {
    if (!conflict)
        return;
    const auto pair = [](const Overlap& o) {
        return std::tie(o.firstFile, o.first, o.secondFile, o.second);
    };
    // Duplicates are judged by the two records alone, not by their addresses or bytes.
    for (const Overlap& o : overlaps)
        if (pair(o) == pair(*conflict))
            return;
    overlaps.push_back(*conflict);
    // The conflict moves from the unlisted count to the list, so the count drops by one, never
    // below zero.
    if (notListed > 0)
        --notListed;
}

} // namespace format
