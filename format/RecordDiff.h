// Compares two files of one format record by record, decoded, and names
// each difference: the record's offset in both files, its type, the field
// and both values. After records that one file has and the other lacks,
// the comparison lines up again. `marlock diff` shows the differences as
// lines or JSON Lines; the browser page as a table.
#ifndef MARLOCK_FORMAT_RECORD_DIFF_H
#define MARLOCK_FORMAT_RECORD_DIFF_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "RecordDecoder.h"
#include "RecordReading.h"

namespace format {

struct Difference {
    // File: the files differ as wholes, one empty and the other not; no
    // record, offset or type.
    enum class Kind { Changed, OnlyInA, OnlyInB, File };

    Kind kind = Kind::Changed;
    std::uint64_t offsetA = 0; // for Changed and OnlyInA
    std::uint64_t offsetB = 0; // for Changed and OnlyInB
    std::uint8_t type = 0;
    const char* typeName = "";
    // Changed and File: the field that differs ("code", "symbols[1].name",
    // "checksum"; "content", "length" and "raw" for records that do not
    // decode; "entries" and the entries' key for their kind and number)
    // and its two values, none where a record lacks it.
    std::string key;
    std::optional<Field> a, b;
    // A checksum that is wrong: the value it should have.
    std::optional<std::uint8_t> expectedA, expectedB;
    // As a line shows it: "code: 1 of 2 bytes differ, the first at address
    // 0x00001235", "checksum: 0x00 / 0x2A (wrong in a.abs: expected 0x2A)",
    // "only in b.abs".
    std::string text;
};

class DifferenceSink {
public:
    virtual ~DifferenceSink() = default;
    virtual void difference(const Difference& d) = 0;
    // Whether the comparison may stop before the files end.
    virtual bool done() const { return false; }
};

struct DiffRules {
    // Leave out the path of the OMF XA header and end records, and the
    // length and checksum that follow from it; never a checksum that is
    // wrong.
    bool ignorePath = false;
    // The files' names, as the differences name them.
    std::string nameA, nameB;
};

// Thrown when a file fails to read while it is compared: which one
// (0 for the first, 1 for the second) and the reader's message.
struct UnreadableSide : std::runtime_error {
    UnreadableSide(int side, const std::string& what) : std::runtime_error(what), side(side) {}
    int side;
};

// The difference of an empty file and one that is not, which compareRecords
// does not see: two empty files are the same, as cmp says; an empty file
// differs from one with bytes, whatever they are.
Difference emptinessDifference(bool emptyIsA, const DiffRules& rules);

// Why files of two formats are not compared, said of the second file.
std::string mismatchedFormats(Format a, Format b, const std::string& nameA);

// Compares the records of `a` and `b`, both of one format, from where the
// readings stand, and gives each difference to `sink` in file order.
void compareRecords(RecordReading& a, RecordReading& b, const DiffRules& rules,
                    DifferenceSink& sink);

} // namespace format

#endif
