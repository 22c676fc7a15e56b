/*
 * Builds the memory map as the records are read. Each record's fields arrive through beginRecord,
 * code, number, entries and endRecord, which file its code as one small extent under its module
 * and count its named symbols by memory space. After the last record, finish sorts the extents
 * into runs for each module, totals the covered address space, finds the extents that overlap and
 * reads their bytes again from the file to compare them. mapText and mapJson then render the
 * finished map as column tables or as one JSON object.
 */
#include "MemoryMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Json.h"
#include "Text.h"

namespace format {
namespace {
// The end of the 32-bit address space; addCode clips extents to it, so no extent's end() passes
// 2^32.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
} // namespace

// Slot 0 is made up front for the code and symbols outside any module, so module n of the reading
// lands at n + 1.
MemoryMap::MemoryMap(Format format) : format_(format), modules_(1) {}

namespace {
// The map's number of the module that `structure` stands in: 0 outside any.
std::uint32_t moduleOf(const ScopeTracker& structure) {
    // Shifts the reading's module number up by one past the slot for code outside modules, so the
    // reading's first module becomes 1.
    return structure.module() == ScopeTracker::kNoModule
               ? 0
               : static_cast<std::uint32_t>(structure.module() + 1);
}
} // namespace

void MemoryMap::beginRecord(const FramedRecord& r) {
    // The state of each record is reset here because endRecord reads it; a record without code or
    // named entries must not reuse the previous record's.
    offset_ = r.offset;
    hasCode_ = false;
    namedEntries_ = false;
    spaces_.clear();
}

void MemoryMap::code(const CodeFields& fields) {
    code_ = fields;
    hasCode_ = true;
}

// The memory spaces of a symbol record's named entries.
void MemoryMap::number(const char* key, std::uint32_t value, int) {
    // Only spaces inside a "symbols" entry list count; a "space" number anywhere else in a record
    // is ignored.
    if (namedEntries_ && std::strcmp(key, "space") == 0)
        spaces_.push_back(static_cast<std::uint8_t>(value));
}

// Every entry list sets or clears the flag, so a later list with another key stops the counting.
void MemoryMap::entries(const char* key) { namedEntries_ = std::strcmp(key, "symbols") == 0; }

void MemoryMap::endRecord(const ScopeTracker& structure) {
    const std::uint32_t module = moduleOf(structure);
    // A module is listed from its start on, whatever it holds.
    if (module == modules_.size()) {
        Module m;
        m.inModule = true;
        m.name = structure.moduleName();
        modules_.push_back(std::move(m));
    }
    if (hasCode_)
        addCode(module);
    for (const std::uint8_t space : spaces_)
        ++modules_[module].symbolsBySpace[space];
}

void MemoryMap::addCode(std::uint32_t module) {
    std::uint64_t count = code_.code.size();
    if (count == 0)
        return; // it places nothing
    // A record running past 2^32 keeps only its bytes below the top: 32 bytes at 0xFFFFFFF0 end at
    // 0x100000010, so 16 are noted past the top and count becomes 16.
    if (code_.address + count > kAddressSpace) {
        pastTheTop_.push_back({offset_, code_.address + count - kAddressSpace});
        count = kAddressSpace - code_.address;
    }
    // The extent keeps the file offsets of the record and of its first code byte, so
    // compareOverlaps can read overlapping bytes again later without holding them.
    extents_.push_back({code_.address, static_cast<std::uint16_t>(count), module, 0, offset_,
                        code_.at});
    // The first-word tally counts the record's full code size, including any bytes clipped past
    // the top.
    FirstWord& w = words_[code_.firstWord];
    w.word = code_.firstWord;
    w.bytes += code_.code.size();
    ++w.records;
}

void MemoryMap::finish(ByteSource& file) {
    // The order matters: makeRuns sorts by module, then findOverlaps sorts again by address and
    // finds the overlaps that compareOverlaps then checks against the file.
    makeRuns();
    findOverlaps();
    compareOverlaps(file);
    // words_ is keyed by the word, so firstWords_ comes out in ascending order of first word.
    for (const auto& [word, counts] : words_)
        firstWords_.push_back(counts);
}

// Each module's runs, from its extents in the order of their addresses;
// and the file's size, from all extents in that order.
void MemoryMap::makeRuns() {
    // Sorting by module, then by address, puts each module's extents together in address order,
    // ready to merge in one pass.
    std::stable_sort(extents_.begin(), extents_.end(), [](const Extent& a, const Extent& b) {
        return a.module != b.module ? a.module < b.module : a.start < b.start;
    });
    for (const Extent& e : extents_) {
        Module& m = modules_[e.module];
        ++m.records;
        // An extent starting at or before the run's end joins it, so records that touch merge too:
        // 0x100–0x110 and 0x110–0x120 make one run 0x100–0x120, while one at 0x121 starts a new
        // run.
        if (m.runs.empty() || e.start > m.runs.back().end)
            m.runs.push_back({e.start, e.end(), 0});
        Run& run = m.runs.back();
        // A run only grows: an extent wholly inside it leaves the end as it is but still counts as
        // one of its records.
        run.end = std::max(run.end, e.end());
        ++run.records;
    }
    for (Module& m : modules_)
        for (const Run& run : m.runs)
            m.size += run.size();
}

// The file's size from the extents in the order of their addresses, and
// the overlaps.
void MemoryMap::findOverlaps() {
    // A stable sort by address alone keeps, at equal starts, the module order that makeRuns left.
    std::stable_sort(extents_.begin(), extents_.end(),
                     [](const Extent& a, const Extent& b) { return a.start < b.start; });
    std::uint64_t coveredTo = 0;
    for (const Extent& e : extents_) {
        // Only the part past what earlier extents covered is counted, so overlapping bytes count
        // once: 0x100–0x120 then 0x110–0x130 add 0x20 and then 0x10.
        const std::uint64_t from = std::max<std::uint64_t>(coveredTo, e.start);
        size_ += e.end() > from ? e.end() - from : 0;
        coveredTo = std::max(coveredTo, e.end());
    }
    format::findOverlaps(extents_, overlaps_, overlapsNotListed_);
}

// The bytes of the records where they overlap, read again from the file.
void MemoryMap::compareOverlaps(ByteSource& file) {
    std::vector<std::uint8_t> left, right;
    // Returns the address of the first byte where the two records differ, end when all match, or
    // nullopt when either range cannot be read in full; left and right are reused across pairs.
    const auto firstDifference = [&](const Extent& a, const Extent& b, std::uint64_t start,
                                     std::uint64_t end) -> std::optional<std::uint64_t> {
        const std::size_t count = static_cast<std::size_t>(end - start);
        left.resize(count);
        right.resize(count);
        // A record's byte at address start lies start - a.start bytes after its first code byte in
        // the file.
        if (file.readAt(a.codeAt + (start - a.start), left.data(), count) != count ||
            file.readAt(b.codeAt + (start - b.start), right.data(), count) != count)
            return std::nullopt;
        // std::mismatch stops at the end when nothing differs, which gives start + count, that is
        // end.
        return start + (std::mismatch(left.begin(), left.end(), right.begin()).first - left.begin());
    };
    format::compareOverlaps(extents_, overlaps_, overlapsNotListed_, firstDifference);
}

namespace {

// An address as a map shows it: eight hex digits, nine for 2^32 itself.
std::string address(std::uint64_t value) {
    // The buffer is wide enough for any 64-bit value; %08llX pads to eight digits and lets 2^32
    // take nine.
    char text[24];
    std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value));
    return text;
}

std::string moduleName(const MemoryMap::Module& m) {
    // The slot for code outside modules has no name and shows as "-".
    return m.inModule ? scopePath(&m.name, {}) : "-";
}

bool holdsAnything(const MemoryMap::Module& m) {
    // The slot for code outside modules is skipped when it holds neither code nor symbols; a slot
    // that is a module is always shown.
    return m.inModule || m.records > 0 || !m.symbolsBySpace.empty();
}

// Rows of text in columns as wide as their widest cell, two spaces apart.
class Table {
public:
    void row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    std::string text() const {
        std::vector<std::size_t> widths;
        for (const auto& row : rows_)
            for (std::size_t i = 0; i < row.size(); ++i) {
                // Rows may differ in length, so the widths grow to the longest row seen.
                widths.resize(std::max(widths.size(), row.size()));
                widths[i] = std::max(widths[i], row[i].size());
            }
        std::string out;
        for (const auto& row : rows_) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                // The last cell gets no padding; every other cell is padded to its column's width
                // plus two spaces, so "ab" in a column 5 wide is followed by 5 spaces.
                if (i + 1 < row.size())
                    line += std::string(widths[i] - row[i].size() + 2, ' ');
            }
            // A row ending in empty cells or in cells that end in spaces would leave blanks at the
            // end of the line, so they are trimmed.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out += line + "\n";
        }
        return out;
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

} // namespace

std::string mapText(const MemoryMap& map) {
    Table runs;
    runs.row({"MODULE", "START", "END", "BYTES", "RECORDS"});
    for (const MemoryMap::Module& m : map.modules()) {
        if (!holdsAnything(m))
            continue;
        const std::string name = moduleName(m);
        for (const MemoryMap::Run& run : m.runs)
            runs.row({name, address(run.start), address(run.end - 1), std::to_string(run.size()),
                      std::to_string(run.records)});
        runs.row({name, "total", "", std::to_string(m.size), std::to_string(m.records)});
    }
    runs.row({"total", "", "", std::to_string(map.size()), std::to_string(map.records())});

    Table spaces;
    spaces.row({"MODULE", "SPACE", "SYMBOLS"});
    for (const MemoryMap::Module& m : map.modules())
        for (const auto& [space, count] : m.symbolsBySpace)
            spaces.row({moduleName(m), hex(space), std::to_string(count)});

    Table words;
    words.row({"FIRST WORD", "BYTES", "RECORDS"});
    for (const MemoryMap::FirstWord& w : map.firstWords())
        words.row({hex(w.word, 4), std::to_string(w.bytes), std::to_string(w.records)});
    return runs.text() + "\n" + spaces.text() + "\n" + words.text();
}

std::string mapJson(const MemoryMap& map, const std::string* file) {
    Json out = Json::object();
    if (file)
        out["file"] = jsonFileName(*file);
    Json modules = Json::array();
    for (const MemoryMap::Module& m : map.modules()) {
        if (!holdsAnything(m))
            continue;
        Json module = Json::object();
        module["module"] = m.inModule ? Json(jsonName(m.name)) : Json(nullptr);
        Json runs = Json::array();
        for (const MemoryMap::Run& run : m.runs)
            runs.push_back({{"start", run.start},
                            {"end", run.end - 1},
                            {"bytes", run.size()},
                            {"records", run.records}});
        module["runs"] = std::move(runs);
        module["bytes"] = m.size;
        module["records"] = m.records;
        Json symbols = Json::array();
        for (const auto& [space, count] : m.symbolsBySpace)
            symbols.push_back({{"space", space}, {"symbols", count}});
        module["symbols"] = std::move(symbols);
        modules.push_back(std::move(module));
    }
    out["modules"] = std::move(modules);
    out["bytes"] = map.size();
    out["records"] = map.records();
    Json words = Json::array();
    for (const MemoryMap::FirstWord& w : map.firstWords())
        words.push_back({{"first_word", w.word}, {"bytes", w.bytes}, {"records", w.records}});
    out["first_words"] = std::move(words);
    Json overlaps = Json::array();
    // Names picked by the numeric value of each overlap's Bytes outcome.
    static const char* const bytes[] = {"same", "differ", "not compared"};
    for (const MemoryMap::Overlap& o : map.overlaps())
        overlaps.push_back({{"offsets", {o.first, o.second}},
                            {"start", o.start},
                            {"end", o.end - 1},
                            {"bytes", bytes[static_cast<int>(o.bytes)]}});
    out["overlaps"] = std::move(overlaps);
    out["overlaps_not_listed"] = map.overlapsNotListed();
    // The "error" key appears only in the map of a file that could not be read to its end.
    if (!map.incomplete().empty())
        out["error"] = map.incomplete();
    return jsonText(out);
}

} // namespace format
