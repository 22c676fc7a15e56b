// `marlock check`: validates OMF XA files by the rules of OmfChecker.h and
// prints what it finds, one line per problem or warning on standard error.
#ifndef MARLOCK_CLI_CHECK_COMMAND_H
#define MARLOCK_CLI_CHECK_COMMAND_H

#include <string>
#include <vector>

#include "Report.h"

namespace cli {

// Checks each file in turn ("-" is standard input). Returns 0 when none has
// a problem, 1 otherwise; with `strict`, a warning counts as a problem.
int runCheck(const std::vector<std::string>& paths, bool strict, const Reporter& report);

} // namespace cli

#endif
