// Messages of the command-line tool, in the usual form
// "marlock: FILE: message" on standard error.
#ifndef MARLOCK_CLI_REPORT_H
#define MARLOCK_CLI_REPORT_H

#include <string>

namespace cli {

enum class Verbosity { Quiet, Normal, Verbose };

struct Reporter {
    Verbosity verbosity = Verbosity::Normal;

    // A failure: always shown.
    void error(const std::string& file, const std::string& message) const;
    // A warning: hidden by -q.
    void warning(const std::string& file, const std::string& message) const;
    // What was done, shown with -v only.
    void info(const std::string& message) const;
};

} // namespace cli

#endif
