/*
 * Collects symbol entries as a record reading hands over fields. keep() appends each finished
 * entry and copies its name into one shared string. recordEntries_ and recordNames_ mark where the
 * current record's entries begin, so forgetUnfinished() can roll back a record that never reaches
 * endRecord(), or one the module filter rejects. Places are stored once for each change of the
 * tracker's place and shared by index. sort() and clear() work on the kept entries; the free
 * functions format them as table lines or JSON.
 */
#include "SymbolListing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Json.h"
#include "Text.h"

namespace format {

SymbolListing::SymbolListing(Format format, Entries which, Filter filter)
    : format_(format), which_(which), filter_(std::move(filter)) {}

// The place the structure stands at, recorded once for all the entries
// that stand there.
std::size_t SymbolListing::currentPlace(const ScopeTracker& structure) {
    // Consecutive records at the same tracker place share one Place. A new one is pushed only when
    // place() has changed.
    if (places_.empty() || trackedPlace_ != structure.place()) {
        Place p;
        p.inModule = structure.module() != ScopeTracker::kNoModule;
        p.module = structure.moduleName();
        p.scopes = structure.scopes();
        p.path = scopePath(structure);
        places_.push_back(std::move(p));
        trackedPlace_ = structure.place();
    }
    return places_.size() - 1;
}

// A module is named as the file holds it or as a path shows it (escaped);
// "-" names the place outside any module.
bool SymbolListing::named(bool inModule, const std::string& module) const {
    // Outside any module, only the filter "-" matches.
    if (!inModule)
        return *filter_.module == "-";
    // A module named "A B" matches both "A B" and its escaped path form "A\x20B".
    return module == *filter_.module || scopePath(&module, {}) == *filter_.module;
}

bool SymbolListing::wanted(const Place& place) const {
    // With no module filter, every place is wanted.
    return !filter_.module || named(place.inModule, place.module);
}

// A record's entries are taken as its fields come: the record's kind, then
// each entry's fields. Where they stand is known, and which are wanted,
// once the record has been read whole.
void SymbolListing::beginRecord(const FramedRecord& r) {
    // Entries left by a record that never reached endRecord() are dropped here.
    forgetUnfinished();
    offset_ = r.offset;
    kind_ = 0;
    inEntry_ = false;
    wantedEntries_ = false;
}

void SymbolListing::number(const char* key, std::uint32_t value, int) {
    // Fields before the first entry belong to the record; of these, only "kind" is used.
    if (!inEntry_) {
        if (std::strcmp(key, "kind") == 0)
            kind_ = static_cast<std::uint8_t>(value);
    } else if (std::strcmp(key, "address") == 0) {
        entry_.address = value;
    } else if (std::strcmp(key, "space") == 0) {
        entry_.space = static_cast<std::uint8_t>(value);
    } else if (std::strcmp(key, "number") == 0) {
        entry_.number = value;
    } else if (std::strcmp(key, "type") == 0 || std::strcmp(key, "type_index") == 0) {
        entry_.type = static_cast<std::uint16_t>(value);
    }
}

// Only the span is held here; keep() copies its bytes into names_ when the entry is stored.
void SymbolListing::text(const char*, ByteSpan name) { name_ = name; }

void SymbolListing::entries(const char* key) {
    // "members" and "values" lists are never taken. A "lines" list is taken only by a Lines
    // listing, and every other list only by a Named one.
    wantedEntries_ = std::strcmp(key, "members") != 0 && std::strcmp(key, "values") != 0 &&
                     (std::strcmp(key, "lines") == 0) == (which_ == Entries::Lines);
}

void SymbolListing::beginEntry() {
    // An entry is complete only when the next one begins or its list ends, so the previous entry
    // is kept at that point.
    keep();
    inEntry_ = true;
    entry_ = Entry();
    name_ = ByteSpan();
}

void SymbolListing::endEntries() {
    keep();
    inEntry_ = false;
}

void SymbolListing::keep() {
    if (!inEntry_ || !wantedEntries_)
        return;
    // The space filter applies only to named entries.
    if (which_ == Entries::Named && filter_.space && entry_.space != *filter_.space)
        return;
    entry_.offset = offset_;
    entry_.kind = kind_;
    entry_.nameAt = names_.size();
    entry_.nameLength = static_cast<std::uint8_t>(name_.size());
    names_.append(reinterpret_cast<const char*>(name_.data()), name_.size());
    entries_.push_back(entry_);
}

void SymbolListing::endRecord(const ScopeTracker& structure) {
    // A matching module counts as found at each change of place, even where its records hold no
    // entries.
    if (structure.place() != lastPlace_) {
        lastPlace_ = structure.place();
        if (filter_.module &&
            named(structure.module() != ScopeTracker::kNoModule, structure.moduleName()))
            moduleFound_ = true;
    }
    // The place is resolved only when this record added entries; wanted() can then drop all of
    // them together.
    if (entries_.size() > recordEntries_) {
        const std::size_t place = currentPlace(structure);
        if (wanted(places_[place])) {
            moduleFound_ |= filter_.module.has_value();
            for (std::size_t i = recordEntries_; i < entries_.size(); ++i)
                entries_[i].place = place;
        } else {
            forgetUnfinished();
        }
    }
    // The record's entries are now final; later rollbacks stop here.
    recordEntries_ = entries_.size();
    recordNames_ = names_.size();
}

void SymbolListing::forgetUnfinished() {
    entries_.resize(recordEntries_);
    names_.resize(recordNames_);
}

// The entries are sorted by their indices: numbers and addresses as keys
// of 64 bits with the index in the low half, names by a comparison that
// ends with the index; equal keys keep the file's order either way. The
// entries are then moved into that order in place, cycle by cycle.
void SymbolListing::sort(Order order) {
    // A record cut off mid-way must not be sorted into the result.
    forgetUnfinished();
    const std::size_t n = entries_.size();
    if (order == Order::None || n < 2)
        return;
    // from[i] will hold the current index of the entry that belongs at position i.
    std::vector<std::uint32_t> from(n);
    if (order == Order::Name) {
        // The first 16 bytes of each name, most significant first, decide
        // most comparisons without a look at the names themselves.
        struct NameKey {
            std::uint64_t high, low;
            std::uint32_t index;
        };
        std::vector<NameKey> keys(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Names shorter than 16 bytes are zero-padded, so the prefix keys compare in byte
            // order.
            std::uint8_t prefix[16] = {};
            std::memcpy(prefix, names_.data() + entries_[i].nameAt,
                        std::min<std::size_t>(16, entries_[i].nameLength));
            std::uint64_t high = 0, low = 0;
            // Packed most significant first: "AB" gives high = 0x4142000000000000, so integer
            // order matches byte order.
            for (int k = 0; k < 8; ++k) {
                high = high << 8 | prefix[k];
                low = low << 8 | prefix[8 + k];
            }
            keys[i] = {high, low, static_cast<std::uint32_t>(i)};
        }
        const char* names = names_.data();
        const std::vector<Entry>& e = entries_;
        std::sort(keys.begin(), keys.end(), [names, &e](const NameKey& a, const NameKey& b) {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            const Entry& x = e[a.index];
            const Entry& y = e[b.index];
            // When both names run past 16 bytes, the bytes after the prefix are compared up to the
            // shorter length. A name of 16 bytes or fewer is fully covered by its prefix.
            if (x.nameLength > 16 && y.nameLength > 16) {
                const int c = std::memcmp(names + x.nameAt + 16, names + y.nameAt + 16,
                                          std::min(x.nameLength, y.nameLength) - 16u);
                if (c != 0)
                    return c < 0;
            }
            // With equal bytes, the shorter name comes first; equal names keep their file order
            // through the index.
            return x.nameLength != y.nameLength ? x.nameLength < y.nameLength
                                                : a.index < b.index;
        });
        for (std::size_t i = 0; i < n; ++i)
            from[i] = keys[i].index;
    } else {
        std::vector<std::uint64_t> keys(n);
        // For example, address 0x120 at index 5 gives key 0x0000012000000005; equal values then
        // sort by index.
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = std::uint64_t{order == Order::Number ? entries_[i].number
                                                            : entries_[i].address}
                          << 32 |
                      i;
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < n; ++i)
            from[i] = static_cast<std::uint32_t>(keys[i]);
    }
    // Applies the permutation cycle by cycle. With from = [2,0,1], position 0 takes entry 2,
    // position 2 takes entry 1, and position 1 takes the saved entry 0, giving [e2,e0,e1]. Each
    // visited position is marked as placed.
    constexpr std::uint32_t kPlaced = static_cast<std::uint32_t>(-1);
    for (std::size_t i = 0; i < n; ++i) {
        if (from[i] == kPlaced)
            continue;
        const Entry first = entries_[i];
        std::size_t to = i;
        while (from[to] != i) {
            const std::size_t next = from[to];
            entries_[to] = entries_[next];
            from[to] = kPlaced;
            to = next;
        }
        entries_[to] = first;
        from[to] = kPlaced;
    }
}

void SymbolListing::clear() {
    // places_ is kept, because later entries can still refer to the current place through
    // trackedPlace_.
    cleared_ += entries_.size();
    entries_.clear();
    names_.clear();
    recordEntries_ = recordNames_ = 0;
}

std::string symbolHeader(SymbolListing::Entries which) {
    return which == SymbolListing::Entries::Lines
               ? "ADDRESS   NUMBER  SCOPE"
               : "ADDRESS   SPACE  TYPE    KIND  NAME                  SCOPE";
}

namespace {
char* hexDigits(char* to, std::uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Fills from the last digit backwards: 0x120 with 8 digits gives "00000120".
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        to[i] = kDigits[value & 0x0F];
    return to + digits;
}
} // namespace

void appendSymbolLine(std::string& out, const SymbolListing& listing,
                      const SymbolListing::Entry& e) {
    char fixed[48];
    char* at = hexDigits(fixed, e.address, 8);
    if (listing.entries() == SymbolListing::Entries::Lines) {
        // snprintf returns how many characters it wrote, so `at` ends after the left-aligned
        // number and its two spaces.
        at += std::snprintf(at, 16, "  %-6u  ", e.number);
        out.append(fixed, at);
    } else {
        at = std::copy_n("  0x", 4, at);
        at = hexDigits(at, e.space, 2);
        at = std::copy_n("   0x", 5, at);
        at = hexDigits(at, e.type, 4);
        at = std::copy_n("  0x", 4, at);
        at = hexDigits(at, e.kind, 2);
        at = std::copy_n("  ", 2, at);
        out.append(fixed, at);
        const std::size_t start = out.size();
        out += quoted(listing.name(e));
        // The name column is padded to 20 characters of quoted text; a longer name pushes the
        // scope column right.
        if (out.size() - start < 20)
            out.append(20 - (out.size() - start), ' ');
        out += "  ";
    }
    out += listing.place(e).path;
    out += '\n';
}

std::string symbolLine(const SymbolListing& listing, const SymbolListing::Entry& e) {
    std::string line;
    appendSymbolLine(line, listing, e);
    // Removes the line end that appendSymbolLine added.
    line.pop_back();
    return line;
}

std::string symbolJson(const SymbolListing& listing, const SymbolListing::Entry& e,
                       const std::string* file, bool withPath) {
    Json line = Json::object();
    if (file)
        line["file"] = jsonFileName(*file);
    line["offset"] = e.offset;
    line["kind"] = e.kind;
    line["address"] = e.address;
    if (listing.entries() == SymbolListing::Entries::Lines) {
        line["number"] = e.number;
    } else {
        line["space"] = e.space;
        // The key names the value as each format calls it: type_index for OMF XA, type for AOMF.
        line[listing.format() == Format::Omf ? "type_index" : "type"] = e.type;
        line["name"] = jsonName(listing.name(e));
    }
    const SymbolListing::Place& place = listing.place(e);
    line["module"] = place.inModule ? Json(jsonName(place.module)) : Json(nullptr);
    Json scopes = Json::array();
    for (const std::string& scope : place.scopes)
        scopes.push_back(jsonName(scope));
    line["scopes"] = std::move(scopes);
    if (withPath)
        line["path"] = jsonName(place.path);
    return jsonText(line);
}

} // namespace format
