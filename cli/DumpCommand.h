// `marlock dump`: prints every record of an AOMF or OMF XA file, recognised
// by its first byte, one block per record with its decoded fields.
#ifndef MARLOCK_CLI_DUMP_COMMAND_H
#define MARLOCK_CLI_DUMP_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

// Returns 0 when the file was dumped, 1 when it cannot be read or is in
// neither format.
int runDump(const std::string& path, std::ostream& out, const Reporter& report);

// Dumps each file in turn; 1 when any could not be dumped.
int runDump(const std::vector<std::string>& paths, std::ostream& out, const Reporter& report);

} // namespace cli

#endif
