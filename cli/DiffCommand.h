// `marlock diff A B`: compares two files of the same format record by
// record, decoded (format/RecordDiff.h), and shows each difference as a
// line or a JSON object.
#ifndef MARLOCK_CLI_DIFF_COMMAND_H
#define MARLOCK_CLI_DIFF_COMMAND_H

#include <cstddef>
#include <ostream>
#include <string>

#include "Report.h"

namespace cli {

struct DiffOptions {
    bool ignorePath = false; // leave out the path of the header and end records
    bool quiet = false;      // print nothing; the exit status tells
    std::size_t limit = 50;  // differences shown; 0 shows all
    bool json = false;       // JSON Lines, a summary last
};

// Returns 0 when the files are the same, 1 when they differ, 2 when either
// cannot be read, is in neither format, or the two formats differ, or when
// `out` cannot be written.
int runDiff(const std::string& pathA, const std::string& pathB, const DiffOptions& options,
            std::ostream& out, const Reporter& report);

} // namespace cli

#endif
