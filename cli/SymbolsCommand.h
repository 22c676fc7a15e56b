// `marlock symbols`: the symbols of AOMF or OMF XA files, one line each with
// its address, memory space, type, record kind, name and the module and
// scopes it stands in (as nm lists those of ELF files); with --lines, the
// line entries instead.
#ifndef MARLOCK_CLI_SYMBOLS_COMMAND_H
#define MARLOCK_CLI_SYMBOLS_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "Report.h"
#include "SymbolListing.h"

namespace cli {

struct SymbolsOptions {
    format::SymbolListing::Entries entries = format::SymbolListing::Entries::Named;
    format::SymbolListing::Order order = format::SymbolListing::Order::Address;
    format::SymbolListing::Filter filter;
    bool json = false;            // JSON Lines instead of the table
    bool ignoreChecksums = false; // records with a wrong checksum are taken as they are
};

// Lists each file in turn ("-" is standard input) on `out`. Returns 0, or 1
// when any file cannot be read whole (what came before is listed; see
// FileRecords.h), is in neither format, or when `out` cannot be written
// (then at once).
int runSymbols(const std::vector<std::string>& paths, const SymbolsOptions& options,
               std::ostream& out, const Reporter& report);

} // namespace cli

#endif
