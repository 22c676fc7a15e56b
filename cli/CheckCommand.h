// `marlock check`: validates OMF XA files by the rules of OmfChecker.h and
// prints what it finds, one line per problem or warning on standard error,
// or as JSON Lines on standard output.
#ifndef MARLOCK_CLI_CHECK_COMMAND_H
#define MARLOCK_CLI_CHECK_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

struct CheckOptions {
    bool strict = false; // a warning counts as a problem
    bool json = false;   // JSON Lines on standard output instead of lines on standard error
};

// Checks each file in turn ("-" is standard input). Returns 0 when none has
// a problem, 1 otherwise.
int runCheck(const std::vector<std::string>& paths, const CheckOptions& options,
             std::ostream& out, const Reporter& report);

} // namespace cli

#endif
