// The symbol listing of format/: the place each entry stands in, followed
// through modules and scopes, and the same entries in an AOMF file and in
// the OMF XA file converted from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AomfGenerator.h"
#include "Converter.h"
#include "FileReading.h"
#include "RecordBuilder.h"
#include "RecordDecoder.h"
#include "RecordScanner.h"
#include "SymbolListing.h"
#include "TestSupport.h"

namespace {

using aomf::Bytes;
using aomf::cat;
using format::Format;
using format::SymbolListing;

SymbolListing listingOf(const Bytes& file, Format fileFormat, SymbolListing::Entries which,
                        SymbolListing::Filter filter = {}) {
    SymbolListing listing(fileFormat, which, std::move(filter));
    format::MemorySource source(file.data(), file.size());
    const auto reading = marlock::readingFrom(format::RecordScanner(source), fileFormat);
    format::FramedRecord r;
    while (reading->next(r, listing))
        EXPECT_EQ(reading->fault(), "") << "offset " << r.offset;
    listing.sort(SymbolListing::Order::None);
    return listing;
}

// Each named entry as "ADDRESS NAME PATH", in the file's order.
std::vector<std::string> namedEntries(const SymbolListing& listing) {
    std::vector<std::string> lines;
    char address[16];
    for (const SymbolListing::Entry& e : listing.all()) {
        std::snprintf(address, sizeof address, "%08X", e.address);
        lines.push_back(std::string(address) + " " + listing.name(e) + " " +
                        listing.place(e).path);
    }
    return lines;
}

Bytes symbol(std::uint32_t address, const std::string& name) {
    return aomf::symbols(0x00, aomf::namedSymbol(0x0004, address, 0x0003, name));
}

// Modules and scopes as the converter carries them over: nested scopes, a
// scope named "0", a close with nothing open, a second module end, and
// symbols outside any module, one of them in a scope.
Bytes nestedScopes() {
    return cat({aomf::fileStart(), symbol(0x01, "before"),         // no module yet
                aomf::moduleStart("A"), aomf::moduleAttribute('1'), symbol(0x02, "a"),
                aomf::scopeOpen("f"), symbol(0x03, "f1"), aomf::scopeOpen("0"),
                symbol(0x04, "in0"), aomf::scopeClose(), symbol(0x05, "f2"),
                aomf::scopeClose(), aomf::scopeClose(), // the second closes nothing
                symbol(0x06, "a2"), aomf::moduleEnd(), symbol(0x07, "between"),
                aomf::scopeOpen("s"), aomf::moduleEnd(), // a second end changes nothing
                symbol(0x09, "outside"), aomf::scopeClose(),
                aomf::moduleStart("B/x y"), aomf::scopeOpen(""), symbol(0x08, "b"),
                aomf::moduleEnd()});
}

TEST(SymbolListing, FollowsModulesAndScopesInBothFormats) {
    const std::vector<std::string> expected = {
        "00000001 before -",
        "00000002 a A",
        "00000003 f1 A/f",
        "00000004 in0 A/f/0",
        "00000005 f2 A/f",
        "00000006 a2 A",
        "00000007 between -",
        "00000009 outside -/s",
        "00000008 b B\\x2Fx\\x20y/\"\"",
    };
    const Bytes input = nestedScopes();
    EXPECT_EQ(namedEntries(listingOf(input, Format::Aomf, SymbolListing::Entries::Named)),
              expected);
    // In the OMF XA file the names have gained their leading underscore.
    std::vector<std::string> converted = expected;
    for (std::string& line : converted)
        line.insert(9, "_");
    const support::Converted c = support::convert(input);
    ASSERT_EQ(c.report.result, CONVERT_OK);
    EXPECT_EQ(namedEntries(listingOf(c.output, Format::Omf, SymbolListing::Entries::Named)),
              converted);
}

TEST(SymbolListing, FiltersBySpaceAndModuleAndSortsStably) {
    const Bytes input =
        cat({aomf::fileStart(), aomf::moduleStart("M"),
             aomf::symbols(0x00, cat({aomf::namedSymbol(0x0004, 0x20, 0x0003, "b"),
                                      aomf::namedSymbol(0x0007, 0x10, 0x0003, "c"),
                                      aomf::namedSymbol(0x0104, 0x10, 0x0003, "a")})),
             aomf::moduleEnd(), aomf::moduleStart("N"), symbol(0x10, "a"), aomf::moduleEnd()});
    SymbolListing::Filter space;
    space.space = 0x04; // the space word 0x0104 has the code 0x04 too
    EXPECT_EQ(namedEntries(listingOf(input, Format::Aomf, SymbolListing::Entries::Named, space)),
              (std::vector<std::string>{"00000020 b M", "00000010 a M", "00000010 a N"}));
    SymbolListing::Filter module;
    module.module = "N";
    SymbolListing onlyN = listingOf(input, Format::Aomf, SymbolListing::Entries::Named, module);
    EXPECT_TRUE(onlyN.moduleFound());
    EXPECT_EQ(namedEntries(onlyN), (std::vector<std::string>{"00000010 a N"}));

    SymbolListing all = listingOf(input, Format::Aomf, SymbolListing::Entries::Named);
    all.sort(SymbolListing::Order::Address);
    EXPECT_EQ(namedEntries(all), (std::vector<std::string>{"00000010 c M", "00000010 a M",
                                                           "00000010 a N", "00000020 b M"}));
    all.sort(SymbolListing::Order::Name);
    EXPECT_EQ(namedEntries(all), (std::vector<std::string>{"00000010 a M", "00000010 a N",
                                                           "00000020 b M", "00000010 c M"}));
}

// Names sort byte by byte, a name before those it begins; names longer than
// 16 bytes that share their first 16 too.
TEST(SymbolListing, SortsNamesByTheirBytes) {
    const std::string p = "0123456789abcdef"; // 16 bytes
    Bytes entries;
    for (const std::string& name : {p + "xy", p + "x", p, p + "w", std::string("0123"),
                                    std::string("01234\xFF"), p + "x", std::string("")})
        entries = cat({entries, aomf::namedSymbol(0x0004, std::uint32_t(entries.size()), 3, name)});
    SymbolListing listing = listingOf(cat({aomf::fileStart(), aomf::symbols(0x00, entries)}),
                                      Format::Aomf, SymbolListing::Entries::Named);
    listing.sort(SymbolListing::Order::Name);
    std::vector<std::string> names;
    std::vector<std::uint32_t> addresses;
    for (const SymbolListing::Entry& e : listing.all()) {
        names.push_back(listing.name(e));
        addresses.push_back(e.address);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"", "0123", p, p + "w", p + "x", p + "x",
                                               p + "xy", "01234\xFF"}));
    // The two entries named p + "x" keep their order in the file.
    EXPECT_LT(addresses[4], addresses[5]);
}

// ---------------------------------------------------------------------------
// For any input that converts with result 0, the listing of the input and
// that of its output hold the same entries in the same order: the same
// addresses, kinds, numbers and places, and the names, spaces and types as
// the conversion translates them.

Bytes generated(bench::Profile profile, std::uint64_t seed) {
    return bench::AomfGenerator(profile, seed).file(600 * 1024); // several modules
}

void expectSameEntries(const Bytes& input) {
    const support::Converted c = support::convert(input);
    ASSERT_FALSE(c.report.error.has_value());
    ASSERT_EQ(c.report.result, CONVERT_OK);
    for (const auto which : {SymbolListing::Entries::Named, SymbolListing::Entries::Lines}) {
        const SymbolListing in = listingOf(input, Format::Aomf, which);
        const SymbolListing out = listingOf(c.output, Format::Omf, which);
        ASSERT_EQ(in.all().size(), out.all().size());
        for (std::size_t i = 0; i < in.all().size(); ++i) {
            const SymbolListing::Entry& a = in.all()[i];
            const SymbolListing::Entry& b = out.all()[i];
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(b.address, a.address);
            EXPECT_EQ(b.kind, a.kind);
            EXPECT_EQ(out.place(b).path, in.place(a).path);
            if (which == SymbolListing::Entries::Lines) {
                EXPECT_EQ(b.number, a.number);
                continue;
            }
            // The converter reads a name up to a NUL byte.
            const std::string name = in.name(a);
            EXPECT_EQ(out.name(b), CConverter::translateSymbolName(name.substr(0, name.find('\0'))));
            EXPECT_EQ(b.space, CConverter::translateSpace(a.space));
            EXPECT_EQ(b.type, CConverter::translateType(a.type) & 0xFFFF);
        }
    }
}

// The converter reads records 0xC0, 0xC6, 0x70 and 0x76 by their fields,
// whatever their length fields say, and a last record without its
// checksum: altered so, the example still converts, and still lists as its
// conversion does. Every byte of it altered, and the last one cut off.
TEST(SymbolListing, AnAlteredInputListsAsItsConversionDoes) {
    const Bytes example = support::readFile(MARLOCK_EXAMPLE_AOF);
    ASSERT_GT(example.size(), 500u);
    std::size_t converted = 0;
    for (std::size_t at = 0; at <= example.size(); ++at) {
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xA3}}) {
            Bytes input = example;
            if (at == example.size()) {
                input.pop_back();
            } else if (input[at] != value) {
                input[at] = value;
            } else {
                continue;
            }
            const support::Converted c = support::convert(input);
            if (c.report.error || c.report.result != CONVERT_OK)
                continue;
            ++converted;
            SCOPED_TRACE("byte " + std::to_string(at) + " made " + std::to_string(value));
            for (const auto which : {SymbolListing::Entries::Named, SymbolListing::Entries::Lines})
                EXPECT_EQ(namedEntries(listingOf(input, Format::Aomf, which)).size(),
                          namedEntries(listingOf(c.output, Format::Omf, which)).size());
            expectSameEntries(input);
        }
    }
    EXPECT_GT(converted, 200u); // most alterations of names, addresses and values convert
}

TEST(SymbolListing, AnInputAndItsConversionListTheSameEntries) {
    expectSameEntries(nestedScopes());
    for (const bench::Profile profile : {bench::Profile::Code, bench::Profile::Symbols,
                                         bench::Profile::Types, bench::Profile::Mixed}) {
        SCOPED_TRACE("profile " + std::to_string(int(profile)));
        const Bytes input = generated(profile, 7);
        ASSERT_GT(input.size(), 600u * 1024);
        expectSameEntries(input);
    }
}

} // namespace
