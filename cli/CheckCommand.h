// `marlock check`: validates an OMF XA file: framing, length fields, the
// inner length byte of type definitions, every checksum, the order of the
// header, banner and end records, their paths, the balance of scope records,
// and type indices defined twice in one module (a warning).
#ifndef MARLOCK_CLI_CHECK_COMMAND_H
#define MARLOCK_CLI_CHECK_COMMAND_H

#include <string>
#include <vector>

#include "Report.h"

namespace cli {

// Returns 0 when the file is valid, 1 with one line per problem otherwise.
int runCheck(const std::string& path, const Reporter& report);

// Checks each file in turn; 1 when any is not valid.
int runCheck(const std::vector<std::string>& paths, const Reporter& report);

} // namespace cli

#endif
