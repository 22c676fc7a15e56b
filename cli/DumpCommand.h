// `marlock dump`: prints every record of AOMF or OMF XA files, each file
// recognised by its first byte, one block per record with its decoded fields.
#ifndef MARLOCK_CLI_DUMP_COMMAND_H
#define MARLOCK_CLI_DUMP_COMMAND_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

// The records a dump shows: all of them, or those of the types named and
// those that lie within a stretch of the file.
struct RecordSelection {
    // Types by number, or by name ("code", "unknown"), which may be
    // another type's number in each format; none: every type.
    std::vector<std::uint8_t> numbers;
    std::vector<std::string> names;
    // The record that holds the byte at `start`, or with `range`, those
    // with a byte in [start, end).
    bool byOffset = false;
    bool range = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

struct DumpOptions {
    bool json = false;            // JSON Lines instead of text
    bool full = false;            // no byte field cut short
    bool ignoreChecksums = false; // records with a wrong checksum are taken as they are
    RecordSelection selection;
};

// Dumps each file in turn ("-" is standard input) to `out`: as text, each
// after a line with its name and format, files apart by an empty line; or
// as JSON Lines, a first object naming each file's format. Returns 0, or 1
// when any file cannot be read whole or is in neither format, when a record
// it shows does not decode or has a wrong checksum, or when `out` cannot be
// written (then at once).
int runDump(const std::vector<std::string>& paths, const DumpOptions& options, std::ostream& out,
            const Reporter& report);

} // namespace cli

#endif
