// `marlock map`: where the code of AOMF or OMF XA files lands, module by
// module, as runs of contiguous addresses with their totals; the symbols of
// each memory space; the first words of the code records; and the places
// where two records place bytes at one address. --svg draws the address
// space.
#ifndef MARLOCK_CLI_MAP_COMMAND_H
#define MARLOCK_CLI_MAP_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

struct MapOptions {
    bool json = false;            // one JSON object per file instead of the tables
    std::string svg;              // where to draw the picture, when given ("-": standard output)
    bool ignoreChecksums = false; // records with a wrong checksum are taken as they are
};

// Maps each file in turn ("-" is standard input) to `out`. Returns 0, or 1
// when any file cannot be read whole (what came before is mapped; see
// FileRecords.h) or is in neither format, when the picture cannot be
// written, or when `out` cannot be written (then at once).
int runMap(const std::vector<std::string>& paths, const MapOptions& options, std::ostream& out,
           const Reporter& report);

} // namespace cli

#endif
