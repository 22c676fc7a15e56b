// The symbols of a file of either format, each with the module and scopes it
// stands in: what `marlock symbols` lists (as nm does for ELF files).
//
// Named entries come from symbol records of kinds 0x00 and 0x01 (AOMF 0x72
// and 0x75, OMF XA 0x12 of layout 0x09); line entries from those of kind
// 0x03 (layout 0x0A). Each keeps the values as the file holds them: the
// memory-space code (of an AOMF space word, its first byte) and the type
// code (AOMF) or type index (OMF XA).
#ifndef MARLOCK_FORMAT_SYMBOL_LISTING_H
#define MARLOCK_FORMAT_SYMBOL_LISTING_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RecordDecoder.h"
#include "RecordReading.h"
#include "ScopeTracker.h"

namespace format {

class SymbolListing : public RecordConsumer {
public:
    enum class Entries { Named, Lines };
    enum class Order { Address, Name, Number, None };

    struct Filter {
        std::optional<std::uint8_t> space; // named entries in this memory space only
        // Entries in modules of this name only: the name as the file holds
        // it or as a path shows it; "-" for the entries outside any module.
        std::optional<std::string> module;
    };

    // Where entries stand: a module (none outside any) and its open scopes.
    struct Place {
        bool inModule = false;
        std::string module;
        std::vector<std::string> scopes;
        std::string path; // scopePath()
    };

    struct Entry {
        std::uint64_t offset = 0; // of the record that holds it
        std::uint32_t address = 0;
        std::uint32_t number = 0; // line entries
        std::uint16_t type = 0;   // named entries
        std::uint8_t space = 0;   // named entries
        std::uint8_t kind = 0;    // of the record
        std::uint8_t nameLength = 0;
        std::size_t nameAt = 0;   // in the listing's store of names
        std::size_t place = 0;
    };

    SymbolListing(Format format, Entries which, Filter filter);

    // The records of the file, in order, as a reading hands them over.
    void beginRecord(const FramedRecord& record) override;
    void number(const char* key, std::uint32_t value, int digits) override;
    void text(const char* key, ByteSpan characters) override;
    void entries(const char* key) override;
    void beginEntry() override;
    void endEntries() override;
    void endRecord(const ScopeTracker& structure) override;

    // Orders the entries taken so far, those of a record not read whole
    // left out; equal keys keep the file's order.
    void sort(Order order);
    // Forgets the entries taken so far, when they have been shown.
    void clear();

    Format format() const { return format_; }
    Entries entries() const { return which_; }
    const std::vector<Entry>& all() const { return entries_; }
    // How many entries have been taken, those cleared included.
    std::uint64_t taken() const { return cleared_ + entries_.size(); }
    std::string name(const Entry& e) const { return names_.substr(e.nameAt, e.nameLength); }
    const Place& place(const Entry& e) const { return places_[e.place]; }
    // Whether the file has a module that the filter names, when it names one.
    bool moduleFound() const { return moduleFound_; }

private:
    std::size_t currentPlace(const ScopeTracker& structure);
    bool named(bool inModule, const std::string& module) const;
    bool wanted(const Place& place) const;
    // Keeps the entry whose fields have been taken, when it is wanted.
    void keep();
    // Forgets the entries of a record that is not read whole.
    void forgetUnfinished();

    Format format_;
    Entries which_;
    Filter filter_;
    std::vector<Entry> entries_;
    std::string names_;
    std::vector<Place> places_;
    std::size_t trackedPlace_ = static_cast<std::size_t>(-1); // structure's place of places_.back()
    std::size_t lastPlace_ = 0;
    bool moduleFound_ = false;
    std::uint64_t cleared_ = 0;
    // The record being read: where its entries begin, its kind, the entry
    // whose fields come.
    std::size_t recordEntries_ = 0;
    std::size_t recordNames_ = 0;
    std::uint64_t offset_ = 0;
    std::uint8_t kind_ = 0;
    bool inEntry_ = false;
    bool wantedEntries_ = false;
    Entry entry_;
    ByteSpan name_;
};

// The header line of the text table, and the line of one entry, without
// line ends:
//
//   ADDRESS   SPACE  TYPE    KIND  NAME                  SCOPE
//   00000120  0x07   0x0084  0x00  "?main"               BLINK/main
//
//   ADDRESS   NUMBER  SCOPE
//   00000120  12      BLINK/main
std::string symbolHeader(SymbolListing::Entries which);
std::string symbolLine(const SymbolListing& listing, const SymbolListing::Entry& entry);
// The line of an entry with its line end, appended to `out`.
void appendSymbolLine(std::string& out, const SymbolListing& listing,
                      const SymbolListing::Entry& entry);
// One entry as a JSON object on one line: offset, kind, address, then space,
// type (AOMF) or type_index (OMF XA) and name, or number; then module (null
// outside any) and scopes, and with `withPath` the place as the table shows
// it (scopePath). With `file`, its name comes first.
std::string symbolJson(const SymbolListing& listing, const SymbolListing::Entry& entry,
                       const std::string* file, bool withPath = false);

} // namespace format

#endif
