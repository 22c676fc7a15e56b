// `marlock dump`: prints every record of AOMF or OMF XA files, each file
// recognised by its first byte, one block per record with its decoded fields.
#ifndef MARLOCK_CLI_DUMP_COMMAND_H
#define MARLOCK_CLI_DUMP_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

struct DumpOptions {
    bool json = false;      // JSON Lines instead of text
    bool full = false;      // no byte field cut short
};

// Dumps each file in turn ("-" is standard input) to `out`: as text, each
// after a line with its name and format, files apart by an empty line; or
// as JSON Lines. Returns 0, or 1 when any file cannot be read or is in
// neither format, or when `out` cannot be written (then at once).
int runDump(const std::vector<std::string>& paths, const DumpOptions& options, std::ostream& out,
            const Reporter& report);

} // namespace cli

#endif
