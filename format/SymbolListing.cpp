#include "SymbolListing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Json.h"
#include "Text.h"

namespace format {

SymbolListing::SymbolListing(Format format, Entries which, Filter filter)
    : format_(format), which_(which), filter_(std::move(filter)) {}

// The place of the tracker now, recorded once for all the entries that
// stand there.
std::size_t SymbolListing::currentPlace() {
    if (places_.empty() || trackedPlace_ != tracker_.place()) {
        Place p;
        p.inModule = tracker_.module() != ScopeTracker::kNoModule;
        p.module = tracker_.moduleName();
        p.scopes = tracker_.scopes();
        p.path = scopePath(tracker_);
        places_.push_back(std::move(p));
        trackedPlace_ = tracker_.place();
    }
    return places_.size() - 1;
}

bool SymbolListing::wanted(const Place& place) const {
    return !filter_.module || (place.inModule && place.module == *filter_.module);
}

void SymbolListing::record(const DecodedRecord& d) {
    tracker_.record(d);
    if (!d.decoded)
        return;
    if (filter_.module && tracker_.module() != ScopeTracker::kNoModule &&
        tracker_.moduleName() == *filter_.module)
        moduleFound_ = true;
    const bool lines = d.entriesKey == "lines";
    if (d.entriesKey != (which_ == Entries::Lines ? "lines" : "symbols") || d.entries.empty())
        return;
    const std::size_t place = currentPlace();
    if (!wanted(places_[place]))
        return;
    const auto kind = static_cast<std::uint8_t>(d.fields.numberOf("kind"));
    for (const FieldList& f : d.entries) {
        Entry e;
        e.offset = d.offset;
        e.kind = kind;
        e.place = place;
        e.address = f.numberOf("address");
        if (lines) {
            e.number = f.numberOf("number");
        } else {
            e.space = static_cast<std::uint8_t>(f.numberOf("space"));
            if (filter_.space && e.space != *filter_.space)
                continue;
            e.type = static_cast<std::uint16_t>(
                f.numberOf(format_ == Format::Omf ? "type_index" : "type"));
            const std::string& name = f.textOf("name");
            e.nameAt = names_.size();
            e.nameLength = static_cast<std::uint8_t>(name.size());
            names_ += name;
        }
        entries_.push_back(e);
    }
}

void SymbolListing::sort(Order order) {
    switch (order) {
    case Order::Address:
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.address < b.address; });
        break;
    case Order::Number:
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.number < b.number; });
        break;
    case Order::Name: {
        const char* names = names_.data();
        std::stable_sort(entries_.begin(), entries_.end(), [names](const Entry& a, const Entry& b) {
            const int c = std::memcmp(names + a.nameAt, names + b.nameAt,
                                      std::min(a.nameLength, b.nameLength));
            return c < 0 || (c == 0 && a.nameLength < b.nameLength);
        });
        break;
    }
    case Order::None:
        break;
    }
}

void SymbolListing::clear() {
    entries_.clear();
    names_.clear();
}

std::string symbolHeader(SymbolListing::Entries which) {
    return which == SymbolListing::Entries::Lines
               ? "ADDRESS   NUMBER  SCOPE"
               : "ADDRESS   SPACE  TYPE    KIND  NAME                  SCOPE";
}

std::string symbolLine(const SymbolListing& listing, const SymbolListing::Entry& e) {
    char fixed[64];
    if (listing.entries() == SymbolListing::Entries::Lines) {
        std::snprintf(fixed, sizeof fixed, "%08X  %-6u  ", e.address, e.number);
        return fixed + listing.place(e).path;
    }
    std::snprintf(fixed, sizeof fixed, "%08X  0x%02X   0x%04X  0x%02X  ", e.address, e.space,
                  e.type, e.kind);
    std::string name = quoted(listing.name(e));
    if (name.size() < 20)
        name.resize(20, ' ');
    return fixed + name + "  " + listing.place(e).path;
}

std::string symbolJson(const SymbolListing& listing, const SymbolListing::Entry& e,
                       const std::string* file) {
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
        line[listing.format() == Format::Omf ? "type_index" : "type"] = e.type;
        line["name"] = jsonName(listing.name(e));
    }
    const SymbolListing::Place& place = listing.place(e);
    line["module"] = place.inModule ? Json(jsonName(place.module)) : Json(nullptr);
    Json scopes = Json::array();
    for (const std::string& scope : place.scopes)
        scopes.push_back(jsonName(scope));
    line["scopes"] = std::move(scopes);
    return jsonText(line);
}

} // namespace format
