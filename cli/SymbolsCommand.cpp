/*
 * Runs `marlock symbols`. The parser's options write into shared values, and the returned closure
 * checks them and turns `--lines`, `--sort` and `--space` into SymbolsOptions before runSymbols
 * lists each path through listFile. listFile reads a file's records into a SymbolListing, and show
 * writes its entries as table lines or JSON Lines. With sort order none, the entries are written
 * after each read and then cleared. Any other order collects the whole file and sorts it once at
 * the end.
 */
#include "SymbolsCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "Command.h"
#include "FileRecords.h"
#include "InputFile.h"
#include "Numbers.h"
#include "Text.h"

namespace cli {

using format::SymbolListing;

namespace {

// The lines go out in blocks of about 64 KiB.
void show(const SymbolListing& listing, bool json, const std::string* file, std::ostream& out) {
    std::string block;
    for (const SymbolListing::Entry& e : listing.all()) {
        if (json)
            block += format::symbolJson(listing, e, file) + "\n";
        else
            format::appendSymbolLine(block, listing, e);
        // Once the text reaches 64 KiB (65536 bytes) it is written and cleared, so no single write
        // grows with the file; what is left under that size goes out after the loop.
        if (block.size() >= 64 * 1024) {
            out << block;
            block.clear();
        }
    }
    out << block;
}

// Lists one file: as a table under a line naming the file when there are
// several, or as JSON Lines. Returns the file's status (FileRecords.h).
int listFile(InputFile& input, const SymbolsOptions& options, bool several, bool& listedBefore,
             std::ostream& out, const Reporter& report) {
    // With --ignore-checksums a record with a wrong checksum only brings a warning; otherwise it
    // is refused.
    FileRecords records(input, report,
                        options.ignoreChecksums ? FileRecords::Checksums::Warn
                                                : FileRecords::Checksums::Refuse);
    // A file that cannot be opened gets neither a heading nor a table header, and listedBefore
    // keeps its value.
    if (!records.open())
        return 1;
    // A JSON object names its file only when several files are listed; a null pointer leaves the
    // name out.
    const std::string* file = options.json && several ? &input.name() : nullptr;
    if (!options.json) {
        // Every heading but the first is preceded by a blank line, which separates the tables of
        // the files.
        if (several)
            out << (listedBefore ? "\n" : "") << printable(input.name()) << ":\n";
        out << format::symbolHeader(options.entries) << "\n";
    }
    listedBefore = true;
    SymbolListing listing(records.format(), options.entries, options.filter);
    // The loop stops as soon as the stream has failed, so a broken output does not make the rest
    // of the file be read.
    while (out && records.read(listing)) {
        // Order none writes each batch at once and empties the listing, so memory stays bounded;
        // the sort and show after the loop then write only what the last read left.
        if (options.order == SymbolListing::Order::None) {
            listing.sort(SymbolListing::Order::None);
            show(listing, options.json, file, out);
            listing.clear();
        }
    }
    listing.sort(options.order);
    show(listing, options.json, file, out);
    // The missing-module warning needs the whole file to have been read, since an unread tail
    // could hold that module.
    if (records.whole() && options.filter.module && !listing.moduleFound())
        report.warning(input.name(), "no module is named " + format::quoted(*options.filter.module));
    report.info(printable(input.name()) + ": " + std::to_string(listing.taken()) +
                (options.entries == SymbolListing::Entries::Lines ? " line entries" : " symbols"));
    return records.finish();
}

// "0x07" or "7": a memory-space code, 0x00 to 0xFF.
bool spaceCode(const std::string& text, std::optional<std::uint8_t>& space) {
    std::uint64_t value;
    // The bound of 0xFF given to parseNumber is what lets the value fit the 8-bit cast below.
    if (!parseNumber(text, 0xFF, value))
        return false;
    space = static_cast<std::uint8_t>(value);
    return true;
}

} // namespace

int runSymbols(const std::vector<std::string>& paths, const SymbolsOptions& options,
               std::ostream& out, const Reporter& report) {
    int status = 0;
    bool listedBefore = false;
    for (const std::string& path : paths) {
        InputFile input(path);
        // Statuses are ORed, so one failing file makes the result 1 while the later files are
        // still listed.
        status |= listFile(input, options, paths.size() > 1, listedBefore, out, report);
        // Flushing after each file shows a write failure at once; it is reported a single time and
        // ends the run.
        if (!out.flush()) {
            reportOutputFailure(report);
            return 1;
        }
    }
    return status;
}

Command addSymbolsCommand(CLI::App& marlock, VerbosityFlags& verbosity) {
    // The shared pointers keep these values alive for the returned closure, which the parser's
    // bindings fill after this function has returned.
    auto files = std::make_shared<std::vector<std::string>>();
    auto options = std::make_shared<SymbolsOptions>();
    auto lines = std::make_shared<bool>(false);
    auto order = std::make_shared<std::string>("address");
    auto space = std::make_shared<std::string>();
    CLI::App* parser = marlock.add_subcommand(
        "symbols", "List the symbols of AOMF or OMF XA files, with their modules and scopes");
    parser->add_option("FILE", *files, "Files to list; - is standard input");
    parser->add_flag("--lines", *lines, "List the line entries (kind 0x03) instead");
    parser->add_option("--sort", *order,
                       "Order by address (the default), name (of symbols), number (of line "
                       "entries) or none (as in the file); equal keys keep the file's order")
        ->type_name("ORDER");
    CLI::Option* spaceOption =
        parser->add_option("--space", *space, "Only symbols of memory-space CODE (0x07 or 7)")
            ->type_name("CODE");
    parser->add_option("--module", options->filter.module, "Only what stands in modules named NAME")
        ->type_name("NAME");
    parser->add_flag("--json", options->json,
                     "One JSON object per entry, one per line (JSON Lines), and nothing else");
    parser->add_flag("--ignore-checksums", options->ignoreChecksums,
                     "Take records with a wrong checksum as they are, with a warning");
    addVerbosityFlags(*parser, verbosity);
    parser->footer("\nColumns: the address, the memory-space code and the type code (AOMF) or\n"
                   "type index (OMF XA) as the file holds them, the kind of the symbol record,\n"
                   "the name, and the module and scopes it stands in, as MODULE/scope/inner\n"
                   "(- outside any module). A name is quoted and escaped as dump shows it.");
    return {parser, files, [=](const Reporter& report) {
                using Order = SymbolListing::Order;
                if (files->empty())
                    return usageError("symbols: name at least one file", "symbols");
                // Standard input can be read only once, so "-" may appear only once.
                if (std::count(files->begin(), files->end(), "-") > 1)
                    return usageError("symbols: standard input can be only one of the files",
                                      "symbols");
                options->entries = *lines ? SymbolListing::Entries::Lines
                                          : SymbolListing::Entries::Named;
                // A name key exists only for symbols and a number key only for line entries; for
                // example, `--lines --sort name` gets the usage error saying that line entries
                // have no name.
                if (*order == "address")
                    options->order = Order::Address;
                else if (*order == "none")
                    options->order = Order::None;
                else if (*order == "name" && !*lines)
                    options->order = Order::Name;
                else if (*order == "number" && *lines)
                    options->order = Order::Number;
                else if (*order == "name" || *order == "number")
                    return usageError("--sort " + *order + ": " +
                                          (*lines ? "line entries have no name; sort them by "
                                                    "address, number or none"
                                                  : "symbols have no number; sort them by "
                                                    "address, name or none"),
                                      "symbols");
                else
                    return usageError("--sort: " + printable(*order) +
                                          " is none of address, name, number and none",
                                      "symbols");
                // count() tells a given --space from an absent one, even when the value given is
                // empty.
                if (spaceOption->count() > 0) {
                    if (*lines)
                        return usageError("--space: line entries have no memory space",
                                          "symbols");
                    if (!spaceCode(*space, options->filter.space))
                        return usageError("--space: " + printable(*space) +
                                              " is not a memory-space code (0x00 to 0xFF)",
                                          "symbols");
                }
                // Validation has passed here, and the listing goes to standard output.
                return runSymbols(*files, *options, std::cout, report);
            }};
}

} // namespace cli
