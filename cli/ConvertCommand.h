// `marlock convert`: converts each AOMF file to an OMF XA file, each on its
// own, so that one bad file does not stop the others.
#ifndef MARLOCK_CLI_CONVERT_COMMAND_H
#define MARLOCK_CLI_CONVERT_COMMAND_H

#include <optional>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

struct ConvertOptions {
    std::vector<std::string> inputs;           // "-" is standard input
    std::string output;                        // -o: the output of one input; "-" is standard output
    std::string directory;                     // -d: where every output goes
    std::optional<std::string> recordedPath;   // --recorded-path
    std::vector<std::string> pathPrefixMaps;   // --path-prefix-map OLD=NEW, in order
    bool keepPartial = false;
    bool force = false;                        // binary output to a terminal
    unsigned jobs = 1;                         // -j: conversions at once
};

// -j: from 1 to as many as a batch converts at once.
constexpr unsigned kMostJobs = 64;

// Returns the exit status: 0 when every input converted, 1 otherwise, 2
// when the options cannot be carried out (nothing is converted then).
int runConvert(const ConvertOptions& options, const Reporter& report);

} // namespace cli

#endif
